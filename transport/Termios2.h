#pragma once

// Kept apart from <termios.h>, whose definitions clash with the kernel's termios2.
namespace rawserial {
// Raw mode at any bit rate; returns 0 or the errno of the failing call.
int configure(int fd, int baud, int bits, char parity, int stop, bool softFlow, bool hardFlow);
}
