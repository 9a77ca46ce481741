/*
 * Opens and unlocks a pseudo-terminal master so code under test can open its slave by path; the
 * master closes on destruction.
 */
#include "PtyPair.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

extern "C" int ioctl(int fd, unsigned long request, ...);

PtyPair::PtyPair()
{
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    slavePath = ::ptsname(master);
}

PtyPair::~PtyPair() { ::close(master); }

int PtyPair::slaveSpeed() const
{
    struct termios2 tio {};
    // termios2 carries the output speed as a plain number in c_ospeed, so any rate set on the
    // slave reads back exactly.
    if (ioctl(master, TCGETS2, &tio) != 0)
        return -1;
    return static_cast<int>(tio.c_ospeed);
}
