/*
 * Implements the low-latency interface for Linux: get and set read or change only the
 * ASYNC_LOW_LATENCY bit of the driver's serial_struct via TIOCGSERIAL and TIOCSSERIAL, returning 0
 * or the failing ioctl's errno. pseudoTerminal recognises Unix98 pty slaves by device major.
 * systemSerialLowLatency hands out a new instance on each call.
 */
#include "SerialLowLatency.h"

#include <cerrno>
#include <linux/major.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

class DriverSettings final : public SerialLowLatency {
public:
    int get(int fd, bool& on) override
    {
        serial_struct settings{};
        if (::ioctl(fd, TIOCGSERIAL, &settings) != 0)
            return errno;
        on = (settings.flags & ASYNC_LOW_LATENCY) != 0;
        return 0;
    }
    int set(int fd, bool on) override
    {
        serial_struct settings{};
        if (::ioctl(fd, TIOCGSERIAL, &settings) != 0)
            return errno;
        settings.flags = on ? settings.flags | ASYNC_LOW_LATENCY : settings.flags & ~ASYNC_LOW_LATENCY;
        return ::ioctl(fd, TIOCSSERIAL, &settings) == 0 ? 0 : errno;
    }
    bool pseudoTerminal(int fd) override
    {
        struct stat node {};
        if (::fstat(fd, &node) != 0 || !S_ISCHR(node.st_mode))
            return false;
        const unsigned type = ::major(node.st_rdev);
        // Unix98 slave majors form a run starting at UNIX98_PTY_SLAVE_MAJOR, so this half-open
        // range test covers all of them; a non-character device never matches.
        return type >= UNIX98_PTY_SLAVE_MAJOR && type < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT;
    }
};

} // namespace

std::shared_ptr<SerialLowLatency> systemSerialLowLatency() { return std::make_shared<DriverSettings>(); }
