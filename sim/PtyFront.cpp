#include "PtyFront.h"

#include "BoardLines.h"
#include "HostLineRate.h"
#include "PollUntil.h"
#include "StdoutLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <termios.h>

namespace {
void makeRaw(int fd)
{
    termios mode{};
    if (::tcgetattr(fd, &mode) != 0)
        throw std::runtime_error(std::string("tcgetattr: ") + std::strerror(errno));
    ::cfmakeraw(&mode);
    if (::tcsetattr(fd, TCSANOW, &mode) != 0)
        throw std::runtime_error(std::string("tcsetattr: ") + std::strerror(errno));
}
}

PtyFront::PtyFront(Wire& wire, const std::optional<BootLineWiring>& boardWiring, bool autoBaud)
    : FWire(wire), FAutoBaud(autoBaud), FMaster(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC))
{
    if (FMaster.get() < 0 || ::grantpt(FMaster.get()) != 0 || ::unlockpt(FMaster.get()) != 0)
        throw std::runtime_error(std::string("cannot create a pseudo-terminal: ") + std::strerror(errno));
    const char* name = ::ptsname(FMaster.get());
    if (!name)
        throw std::runtime_error("ptsname failed");
    FSlavePath = name;
    ::fcntl(FMaster.get(), F_SETFL, ::fcntl(FMaster.get(), F_GETFL) | O_NONBLOCK);
    makeRaw(FMaster.get());
    openSlave();
    if (boardWiring) {
        FBoard.emplace(*boardWiring);
        FLines = std::make_unique<DatagramSocket>("127.0.0.1", 0, false);
        FWire.reset(false, Wire::Clock::now());
    }
}

void PtyFront::openSlave()
{
    FSlave.reset(::open(FSlavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (FSlave.get() < 0)
        throw std::runtime_error("cannot open " + FSlavePath + ": " + std::strerror(errno));
    // Until a client sets its own mode, no echo or line editing may touch the bytes.
    makeRaw(FSlave.get());
}

void PtyFront::run(SignalWatch& signals)
{
    printLine("PTY " + FSlavePath);
    if (FLines)
        printLine("LINES 127.0.0.1:" + std::to_string(FLines->port()));
    for (;;) {
        writeDue();
        std::optional<Wire::Clock::time_point> deadline;
        if (!FOutgoing.empty() && !FMasterFull)
            deadline = FOutgoing.front().due;
        std::vector<pollfd> fds{{signals.fd(), POLLIN, 0},
                                {FMaster.get(), short(POLLIN | (FMasterFull ? POLLOUT : 0)), 0}};
        if (FLines)
            fds.push_back({FLines->fd(), POLLIN, 0});
        if (pollUntil(fds, deadline) < 0)
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        if ((fds[0].revents & POLLIN) && !takeSignal(signals, FWire, FOutgoing))
            return;
        if (fds[1].revents & POLLOUT)
            FMasterFull = false;
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR))
            readMaster((fds[1].revents & (POLLHUP | POLLERR)) != 0);
        if (FLines && (fds[2].revents & POLLIN))
            readLines();
    }
}

void PtyFront::readLines()
{
    while (auto d = FLines->receive()) {
        const std::string& m = d->payload;
        const bool wellFormed = m.size() == 5 && (m.compare(0, 4, "RTS ") == 0 || m.compare(0, 4, "DTR ") == 0) &&
                                (m[4] == '0' || m[4] == '1');
        if (!wellFormed) {
            FLines->send(d->from, "ERROR");
            continue;
        }
        driveBoardLine(*FBoard, FWire, FOutgoing, m[0] == 'R' ? ModemLine::Rts : ModemLine::Dtr, m[4] == '1');
        FLines->send(d->from, "OK");
    }
}

void PtyFront::readMaster(bool hungUp)
{
    char buffer[4096];
    const ssize_t n = ::read(FMaster.get(), buffer, sizeof buffer);
    if (n > 0) {
        const auto hostRate = FAutoBaud ? hostLineRate(FSlave.get()) : std::nullopt;
        const auto answer = FWire.receive(std::string_view(buffer, static_cast<size_t>(n)), Wire::Clock::now(), hostRate);
        FOutgoing.insert(FOutgoing.end(), answer.begin(), answer.end());
    } else if (n == 0 || errno == EIO || hungUp) {
        // Every slave descriptor is gone (it should not be, as one is kept
        // here); opening it again ends the hang-up instead of polling it forever.
        openSlave();
    }
}

void PtyFront::writeDue()
{
    const auto now = Wire::Clock::now();
    std::string due;
    for (auto it = FOutgoing.begin(); it != FOutgoing.end() && it->due <= now; ++it)
        due.push_back(it->value);
    if (due.empty() || FMasterFull)
        return;
    const ssize_t n = ::write(FMaster.get(), due.data(), due.size());
    if (n < 0 && errno != EAGAIN)
        throw std::runtime_error(std::string("write to the pseudo-terminal: ") + std::strerror(errno));
    const size_t written = n < 0 ? 0 : static_cast<size_t>(n);
    FOutgoing.erase(FOutgoing.begin(), FOutgoing.begin() + static_cast<std::ptrdiff_t>(written));
    FMasterFull = written < due.size();
}
