#pragma once
#include "LineFormat.h"

// Kept apart from <termios.h>, whose definitions clash with the kernel's termios2.
struct termios2;

namespace rawserial {
// Raw mode in the line's format at any bit rate: the flags, the rates and the read
// timing of tio (the control characters other than those two stay as they were).
void fill(termios2& tio, const LineFormat& format);
// Sets the port to that; returns 0 or the errno of the failing call.
int configure(int fd, const LineFormat& format);
}
