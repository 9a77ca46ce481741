#include "Console.h"

#include <windows.h>

#include <csignal>
#include <cstdio>
#include <io.h>

// The progress displays redraw with ANSI sequences, which a console shows as such only
// in virtual terminal mode (Windows 10 and later); without it they are left out.
bool standardErrorIsTerminal()
{
    if (!::_isatty(::_fileno(stderr)))
        return false;
    const HANDLE console = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return ::GetConsoleMode(console, &mode) &&
           ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
            ::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING));
}

void callOnStopRequests(void (*stop)(int))
{
    std::signal(SIGINT, stop);
    std::signal(SIGTERM, stop);
    std::signal(SIGBREAK, stop);
}
