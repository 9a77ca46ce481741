#include "Console.h"

#include <csignal>
#include <unistd.h>

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

void callOnStopRequests(void (*stop)(int))
{
    std::signal(SIGINT, stop);
    std::signal(SIGTERM, stop);
    // A closed terminal or pipe stops the run cleanly instead of killing it mid-write.
    std::signal(SIGHUP, stop);
    std::signal(SIGPIPE, SIG_IGN);
}
