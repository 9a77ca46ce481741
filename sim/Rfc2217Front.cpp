#include "Rfc2217Front.h"

#include "BoardLines.h"
#include "PollUntil.h"
#include "StdoutLine.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>

namespace {
constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr uint8_t BINARY = 0, SGA = 3, COM_PORT = 44;
constexpr uint8_t EVEN = 3;

std::string quad(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}
}

Rfc2217Front::Rfc2217Front(Wire& wire, unsigned targetBaud, const std::string& listenIp, uint16_t listenPort,
                           const std::optional<BootLineWiring>& boardWiring, bool autoBaud)
    : FWire(wire), FTargetBaud(targetBaud), FAutoBaud(autoBaud), FListenIp(listenIp),
      FListener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))
{
    if (FListener.get() < 0)
        fail("socket");
    const int on = 1;
    ::setsockopt(FListener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(listenPort);
    if (::inet_pton(AF_INET, listenIp.c_str(), &address.sin_addr) != 1)
        throw std::runtime_error("not an IPv4 address: " + listenIp);
    if (::bind(FListener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        fail("bind " + listenIp + ":" + std::to_string(listenPort));
    if (::listen(FListener.get(), 4) != 0)
        fail("listen");
    if (boardWiring) {
        FBoard.emplace(*boardWiring);
        FWire.reset(false, Wire::Clock::now());
    }
}

void Rfc2217Front::run(SignalWatch& signals)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(FListener.get(), reinterpret_cast<sockaddr*>(&address), &length);
    printLine("RFC2217 " + FListenIp + ":" + std::to_string(ntohs(address.sin_port)));
    for (;;) {
        writeDue();
        std::optional<Wire::Clock::time_point> deadline;
        if (!FOutgoing.empty())
            deadline = FOutgoing.front().due;
        std::vector<pollfd> fds{{signals.fd(), POLLIN, 0}, {FListener.get(), POLLIN, 0}};
        if (FClient.get() >= 0)
            fds.push_back({FClient.get(), short(POLLIN | (FUnsent.empty() ? 0 : POLLOUT)), 0});
        if (pollUntil(fds, deadline) < 0)
            fail("poll");
        if ((fds[0].revents & POLLIN) && !takeSignal(signals, FWire, FOutgoing))
            return;
        if (fds[1].revents & POLLIN)
            acceptClient();
        if (fds.size() > 2 && (fds[2].revents & POLLOUT))
            flush();
        if (fds.size() > 2 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)))
            readClient();
    }
}

void Rfc2217Front::acceptClient()
{
    const int client = ::accept4(FListener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0)
        return;
    if (FClient.get() >= 0) {
        ::close(client); // one client at a time: a second one is hung up on
        return;
    }
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    FClient.reset(client);
}

void Rfc2217Front::dropClient()
{
    FClient.reset();
    // The next client finds the port as the server's configuration leaves it.
    const bool dtr = FLine.dtr, rts = FLine.rts;
    FLine = {};
    FLine.dtr = dtr;
    FLine.rts = rts;
    FState = Telnet::Data;
    FAnswered.clear();
    FUnsent.clear();
    FOutgoing.clear();
}

void Rfc2217Front::readClient()
{
    char buffer[4096];
    const ssize_t n = ::recv(FClient.get(), buffer, sizeof buffer, 0);
    if (n > 0)
        takeFromClient(std::string(buffer, static_cast<size_t>(n)));
    else if (n == 0 || (errno != EAGAIN && errno != EINTR))
        dropClient();
}

void Rfc2217Front::takeFromClient(const std::string& bytes)
{
    std::string data;
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        switch (FState) {
        case Telnet::Data:
            if (b == IAC)
                FState = Telnet::Iac;
            else
                data.push_back(c);
            break;
        case Telnet::Iac:
            FState = Telnet::Data;
            if (b == IAC)
                data.push_back(c);
            else if (b == SB)
                FState = Telnet::SubOption;
            else if (b >= WILL && b <= DONT) {
                FVerb = b;
                FState = Telnet::Option;
            }
            break;
        case Telnet::Option:
            negotiate(FVerb, b);
            FState = Telnet::Data;
            break;
        case Telnet::SubOption:
            FSub.assign(1, c);
            FState = Telnet::SubData;
            break;
        case Telnet::SubData:
            if (b == IAC)
                FState = Telnet::SubIac;
            else
                FSub.push_back(c);
            break;
        case Telnet::SubIac:
            if (b == SE) {
                if (static_cast<uint8_t>(FSub[0]) == COM_PORT)
                    serveComPort(FSub.substr(1));
                FState = Telnet::Data;
            } else {
                FSub.push_back(c);
                FState = Telnet::SubData;
            }
            break;
        }
    }
    if (data.empty() || !lineFitsTarget())
        return;
    const auto answer =
        FWire.receive(data, Wire::Clock::now(), FAutoBaud ? std::optional<unsigned>(FLine.baud) : std::nullopt);
    FOutgoing.insert(FOutgoing.end(), answer.begin(), answer.end());
}

void Rfc2217Front::negotiate(uint8_t verb, uint8_t option)
{
    uint8_t reply = 0;
    if (verb == WILL)
        reply = option == COM_PORT || option == BINARY ? DO : DONT;
    else if (verb == DO)
        reply = option == BINARY || option == SGA ? WILL : WONT;
    if (reply && FAnswered.insert({reply, option}).second)
        toClient({char(IAC), char(reply), char(option)});
}

uint8_t Rfc2217Front::setControl(uint8_t value)
{
    switch (value) {
    case 0: return FLine.flowControl;
    case 1: case 2: case 3: FLine.flowControl = value; return value;
    case 7: return FLine.dtr ? 8 : 9;
    case 10: return FLine.rts ? 11 : 12;
    case 8: case 9: case 11: case 12: {
        const bool dtrLine = value == 8 || value == 9;
        const bool on = value == 8 || value == 11;
        (dtrLine ? FLine.dtr : FLine.rts) = on;
        if (FBoard)
            driveBoardLine(*FBoard, FWire, FOutgoing, dtrLine ? ModemLine::Dtr : ModemLine::Rts, on);
        return value;
    }
    default: return FLine.flowControl;
    }
}

void Rfc2217Front::serveComPort(const std::string& request)
{
    if (request.empty())
        return;
    const auto command = static_cast<uint8_t>(request[0]);
    const auto value = request.size() > 1 ? static_cast<uint8_t>(request[1]) : 0;
    std::string answer;
    switch (command) {
    case 1:
        if (request.size() == 5) {
            const uint32_t baud = uint32_t(uint8_t(request[1])) << 24 | uint32_t(uint8_t(request[2])) << 16 |
                                  uint32_t(uint8_t(request[3])) << 8 | uint8_t(request[4]);
            if (baud != 0)
                FLine.baud = baud;
        }
        answer = quad(FLine.baud);
        break;
    case 2:
        if (value >= 5 && value <= 8)
            FLine.dataSize = value;
        answer.assign(1, char(FLine.dataSize));
        break;
    case 3:
        if (value >= 1 && value <= 5)
            FLine.parity = value;
        answer.assign(1, char(FLine.parity));
        break;
    case 4:
        if (value >= 1 && value <= 3)
            FLine.stopSize = value;
        answer.assign(1, char(FLine.stopSize));
        break;
    case 5:
        answer.assign(1, char(setControl(value)));
        break;
    case 12:
        // Purging what the server holds for the client: the target's unsent answer.
        if (value == 1 || value == 3)
            FOutgoing.clear();
        answer.assign(1, char(value));
        break;
    case 10:
    case 11:
        answer.assign(1, char(value));
        break;
    default:
        return;
    }
    std::string escaped;
    for (const char c : answer) {
        escaped.push_back(c);
        if (static_cast<uint8_t>(c) == IAC)
            escaped.push_back(c);
    }
    toClient(std::string{char(IAC), char(SB), char(COM_PORT), char(command + 100)} + escaped + char(IAC) + char(SE));
}

bool Rfc2217Front::lineFitsTarget() const
{
    return FLine.dataSize == 8 && FLine.parity == EVEN && FLine.stopSize == 1 &&
           (FTargetBaud == 0 || FLine.baud == FTargetBaud);
}

void Rfc2217Front::writeDue()
{
    const auto now = Wire::Clock::now();
    std::string due;
    while (!FOutgoing.empty() && FOutgoing.front().due <= now) {
        due.push_back(FOutgoing.front().value);
        if (static_cast<uint8_t>(due.back()) == IAC)
            due.push_back(due.back());
        FOutgoing.pop_front();
    }
    // A client on another line setting hears noise, not the target: nothing.
    if (!due.empty() && FClient.get() >= 0 && lineFitsTarget())
        toClient(due);
}

void Rfc2217Front::toClient(const std::string& bytes)
{
    FUnsent += bytes;
    flush();
}

void Rfc2217Front::flush()
{
    if (FClient.get() < 0 || FUnsent.empty())
        return;
    const ssize_t n = ::send(FClient.get(), FUnsent.data(), FUnsent.size(), MSG_NOSIGNAL);
    if (n > 0)
        FUnsent.erase(0, static_cast<size_t>(n));
    else if (n < 0 && errno != EAGAIN && errno != EINTR)
        dropClient();
}
