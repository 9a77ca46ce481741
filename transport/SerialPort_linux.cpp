/*
 * Linux side of SerialPort. It opens a tty non-blocking, takes an advisory flock and TIOCEXCL,
 * configures the line through rawserial::configure, and moves bytes with write, read and poll.
 * connect must succeed before config, sendString and recvPacket touch the device, and close undoes
 * connect in reverse order. Every operation except discardInput and setModemLine leaves its
 * outcome in FResult, with strerror giving the text of errno.
 */
#include "SerialPort.h"

#include "VisibleText.h"

#include "Termios2.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Handles are kept as intptr_t on both platforms; here the value came from an int descriptor, so
// narrowing it back loses nothing.
int descriptor(std::intptr_t handle) { return static_cast<int>(handle); }
}

void SerialPort::setSystemError(int err, const std::string& what)
{
    FResult = LinkResult::fromSystem(err, what + " " + FShownName + ": " + std::strerror(err));
}

void SerialPort::connect(const std::string& portName)
{
    if (FHandle != -1)
        close();
    FShownName = visibleText(portName);
    // A NUL would cut the name short: another device than the one named would open.
    const bool whole = portName.find('\0') == std::string::npos;
    // O_NONBLOCK makes read and write return EAGAIN instead of blocking, which sendString and
    // recvPacket depend on; O_NOCTTY keeps the port from becoming the controlling terminal.
    const int fd = whole ? ::open(portName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd < 0) {
        // A name with an embedded NUL is reported as ENOENT, like a device that does not exist.
        const int err = whole ? errno : ENOENT;
        if (err == EACCES || err == EPERM)
            setError(LinkResult::Kind::SystemFailure, "Permission denied on " + FShownName +
                              ": add your user to the dialout group (sudo usermod -aG dialout $USER) and log in again",
                     err);
        else if (err == EBUSY)
            setError(LinkResult::Kind::Refused, "Port " + FShownName + " is in use by another program", err);
        else
            setError(LinkResult::Kind::Refused, "Port " + FShownName + " does not exist (" + std::strerror(err) + ")",
                     err);
        return;
    }
    // The terminal's exclusive mode does not stop root; the advisory lock is what
    // other serial programs honour.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before ::close, which may overwrite it.
        const int err = errno;
        ::close(fd);
        setError(LinkResult::Kind::Refused, "Port " + FShownName + " is in use by another program", err);
        return;
    }
    ::ioctl(fd, TIOCEXCL);
    // A regular file opens and locks without complaint, so non-terminals are refused only here,
    // with ENOTTY.
    if (!::isatty(fd)) {
        ::close(fd);
        setError(LinkResult::Kind::Refused, FShownName + " is not a serial port", ENOTTY);
        return;
    }
    FHandle = fd;
    // The system's driver is made on the first connect unless a test set one before; close needs
    // it to restore the flag.
    if (!FLowLatency)
        FLowLatency = systemSerialLowLatency();
    FLatency.ask(*FLowLatency, fd, FShownName);
    // A pseudo-terminal has no modem lines: carry on without them.
    if (!FLinesDriveBoard) {
        // On a pseudo-terminal this ioctl fails; its result is ignored so connect still succeeds.
        int lines = TIOCM_RTS | TIOCM_DTR;
        ::ioctl(descriptor(FHandle), TIOCMBIS, &lines);
    }
    ::tcflush(descriptor(FHandle), TCIOFLUSH);
    setOk();
}

void SerialPort::config(const LineFormat& format)
{
    // keepEarlier is true so that after a failed connect, the reason connect gave (permission,
    // busy, missing) stays in lastResult instead of a plain "not open".
    if (refusedWhileClosed(true))
        return;
    // A rate of 0 or below is BadArgument with EINVAL rather than reaching the driver; e.g. baud
    // -1 gives "Invalid bit rate -1 for ...".
    if (format.baud <= 0) {
        setError(LinkResult::Kind::BadArgument, "Invalid bit rate " + std::to_string(format.baud) + " for " + FShownName,
                 EINVAL);
        return;
    }
    // A port whose parity does not read back (a pseudo-terminal) is still used.
    if (const int err = rawserial::configure(descriptor(FHandle), format)) {
        setSystemError(err, "Cannot set " + std::to_string(format.baud) + " bit/s on");
        return;
    }
    setOk();
}

void SerialPort::sendString(const std::string& bytes)
{
    if (refusedWhileClosed())
        return;
    size_t sent = 0;
    // Partial writes advance sent, EINTR retries at once, and EAGAIN or a zero return waits for
    // room; any other error ends the call with that errno.
    while (sent < bytes.size()) {
        const ssize_t n = ::write(descriptor(FHandle), bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            setSystemError(errno, "Write failed on");
            return;
        }
        pollfd p{descriptor(FHandle), POLLOUT, 0};
        // The time-out bounds each wait for room, not the whole string, so a long string may take
        // several multiples of FWriteTimeout.
        if (::poll(&p, 1, FWriteTimeout) <= 0) {
            setError(LinkResult::Kind::TimedOut, "Timeout during operation");
            return;
        }
    }
    setOk();
}

bool SerialPort::waitReadable(int ms)
{
    pollfd p{descriptor(FHandle), POLLIN, 0};
    int r;
    do {
        // A negative ms is clamped to 0, a single check that does not block; EINTR restarts the
        // poll with the full ms.
        r = ::poll(&p, 1, ms < 0 ? 0 : ms);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

std::string SerialPort::recvPacket(int ms)
{
    if (refusedWhileClosed())
        return {};
    if (!waitReadable(ms)) {
        setError(LinkResult::Kind::TimedOut, "Timeout during operation");
        return {};
    }
    std::string data;
    char buffer[4096];
    // A full 4096-byte read means more may be waiting; a shorter read or EAGAIN ends the packet.
    // E.g. 5000 buffered bytes come back as reads of 4096 and 904.
    for (;;) {
        const ssize_t n = ::read(descriptor(FHandle), buffer, sizeof buffer);
        if (n > 0) {
            data.append(buffer, static_cast<size_t>(n));
            if (static_cast<size_t>(n) < sizeof buffer)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        // Readable yet nothing to read: the device has gone (adapter unplugged, pty closed).
        if (data.empty()) {
            // A zero return (end of file) carries EIO as the system code.
            setError(LinkResult::Kind::ClosedByPeer, "Port " + FShownName + " has gone away", n == 0 ? EIO : errno);
            return {};
        }
        break;
    }
    // Reached when the first read already gave EAGAIN despite poll reporting input: treated as a
    // time-out.
    if (data.empty()) {
        setError(LinkResult::Kind::TimedOut, "Timeout during operation");
        return {};
    }
    setOk();
    return data;
}

size_t SerialPort::discardInput()
{
    size_t dropped = 0;
    char buffer[4096];
    ssize_t n;
    // Reads until EAGAIN, end of file or an error; lastResult is left untouched.
    while (FHandle != -1 && (n = ::read(descriptor(FHandle), buffer, sizeof buffer)) > 0)
        dropped += static_cast<size_t>(n);
    return dropped;
}

int SerialPort::setModemLine(ModemLine line, bool asserted)
{
    // An injected line driver takes precedence and answers even while the port is closed.
    if (FLineDriver)
        return FLineDriver->set(line, asserted);
    if (FHandle == -1)
        return EBADF;
    int bits = line == ModemLine::Rts ? TIOCM_RTS : TIOCM_DTR;
    // TIOCMBIS sets and TIOCMBIC clears only the given bit, leaving the other line as it is.
    return ::ioctl(descriptor(FHandle), asserted ? TIOCMBIS : TIOCMBIC, &bits) == 0 ? 0 : errno;
}

std::string SerialPort::lowLatencyMissing() const { return FHandle == -1 ? std::string() : FLatency.missing(); }

void SerialPort::close()
{
    if (FHandle == -1)
        return;
    // The low-latency flag is restored first, while the descriptor is still open; the lock is
    // released just before the descriptor closes.
    FLatency.restore(*FLowLatency, descriptor(FHandle));
    ::tcflush(descriptor(FHandle), TCIOFLUSH);
    if (!FLinesDriveBoard) {
        int lines = TIOCM_RTS | TIOCM_DTR;
        ::ioctl(descriptor(FHandle), TIOCMBIC, &lines);
    }
    ::flock(descriptor(FHandle), LOCK_UN);
    ::close(descriptor(FHandle));
    FHandle = -1;
}
