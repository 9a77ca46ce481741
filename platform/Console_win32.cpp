#include "Console.h"

#include <csignal>
#include <cstdio>
#include <io.h>

bool standardErrorIsTerminal() { return ::_isatty(::_fileno(stderr)) != 0; }

void callOnStopRequests(void (*stop)(int))
{
    std::signal(SIGINT, stop);
    std::signal(SIGTERM, stop);
    std::signal(SIGBREAK, stop);
}
