#pragma once

// Whether standard error goes to a terminal (a progress display redraws only there).
bool standardErrorIsTerminal();

// stop is called (from a signal or console handler: it may only set a flag) on Ctrl+C, a
// termination request and a closed terminal; a closed pipe no longer ends the program.
void callOnStopRequests(void (*stop)(int));
