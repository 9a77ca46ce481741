#include "Termios2.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace rawserial {

int configure(int fd, int baud, int bits, char parity, int stop, bool softFlow, bool hardFlow)
{
    termios2 tio{};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return errno;

    // A break (the target held in reset) is not a byte.
    tio.c_iflag = IGNBRK;
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    tio.c_cflag = CREAD | CLOCAL | BOTHER;
    switch (bits) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    default: tio.c_cflag |= CS8; break;
    }
    if (parity == 'E' || parity == 'O') {
        tio.c_cflag |= PARENB;
        if (parity == 'O')
            tio.c_cflag |= PARODD;
        // A byte with a parity error is dropped rather than handed on altered.
        tio.c_iflag |= INPCK | IGNPAR;
    }
    if (stop == 2)
        tio.c_cflag |= CSTOPB;
    if (hardFlow)
        tio.c_cflag |= CRTSCTS;
    if (softFlow)
        tio.c_iflag |= IXON | IXOFF;
    tio.c_cflag &= ~CBAUD;
    tio.c_cflag |= BOTHER;
    tio.c_cflag &= ~(CBAUD << IBSHIFT);
    tio.c_cflag |= BOTHER << IBSHIFT;
    tio.c_ispeed = static_cast<speed_t>(baud);
    tio.c_ospeed = static_cast<speed_t>(baud);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    // Bytes that came in at the old settings go with them.
    if (ioctl(fd, TCSETSF2, &tio) != 0)
        return errno;
    return 0;
}

} // namespace rawserial
