#include "Termios2.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace rawserial {

void fill(termios2& tio, const LineFormat& format)
{
    // A break (the target held in reset) is not a byte.
    tio.c_iflag = IGNBRK;
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    tio.c_cflag = CREAD | CLOCAL;
    switch (format.dataBits) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    default: tio.c_cflag |= CS8; break;
    }
    if (format.parity == 'E' || format.parity == 'O') {
        tio.c_cflag |= PARENB;
        if (format.parity == 'O')
            tio.c_cflag |= PARODD;
        // A byte with a parity error is dropped rather than handed on altered.
        tio.c_iflag |= INPCK | IGNPAR;
    }
    if (format.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    if (format.hardFlow)
        tio.c_cflag |= CRTSCTS;
    if (format.softFlow)
        tio.c_iflag |= IXON | IXOFF;
    // Any rate, not only those with a Bnnn constant, both ways.
    tio.c_cflag |= BOTHER | BOTHER << IBSHIFT;
    tio.c_ispeed = static_cast<speed_t>(format.baud);
    tio.c_ospeed = static_cast<speed_t>(format.baud);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
}

int configure(int fd, const LineFormat& format)
{
    termios2 tio{};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return errno;
    fill(tio, format);
    // Bytes that came in at the old settings go with them.
    if (ioctl(fd, TCSETSF2, &tio) != 0)
        return errno;
    return 0;
}

} // namespace rawserial
