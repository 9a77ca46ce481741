#include "HostLineRate.h"

// termios2 carries the rate as a number; <termios.h> must stay out of this file.
#include <asm/termbits.h>
#include <sys/ioctl.h>

std::optional<unsigned> hostLineRate(int slaveFd)
{
    struct termios2 mode {};
    if (::ioctl(slaveFd, TCGETS2, &mode) != 0)
        return std::nullopt;
    return static_cast<unsigned>(mode.c_ospeed);
}
