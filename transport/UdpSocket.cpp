/*
 * Wraps an IPv4 datagram socket on top of the sockets helpers. Every public operation records its
 * outcome in FResult through setOk, setError or setSystemError. createSocket must run before bind,
 * setMulticastTtl, enableBroadcast, sendString and recvPacket; without it, ensureSocket records
 * BadArgument. FPeer is shared by connect, which sets it, and recvPacket, which replaces it with
 * each datagram's sender. canRead applies the FAcceptOnly filter before it reports that a datagram
 * is ready.
 */
#include "UdpSocket.h"

#include "Ipv4Text.h"
#include "SocketSystem.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

UdpSocket::~UdpSocket() { closeSocket(); }

void UdpSocket::setOk()
{
    FResult = LinkResult::success();
}

void UdpSocket::setError(LinkResult::Kind kind, std::string text, int systemCode)
{
    FResult = LinkResult::failure(kind, std::move(text), systemCode);
}

void UdpSocket::setSystemError(int err, const std::string& what)
{
    FResult = LinkResult::fromSystem(err, what + ": " + sockets::errorText(err));
}

// Records BadArgument with EBADF when createSocket has not run or the socket was closed, so each
// caller only has to return.
bool UdpSocket::ensureSocket()
{
    if (FHandle != -1)
        return true;
    setError(LinkResult::Kind::BadArgument, "Socket not created", EBADF);
    return false;
}

void UdpSocket::createSocket()
{
    // Any earlier socket is closed first, so a second call replaces it; if the open fails, FHandle
    // stays -1.
    closeSocket();
    const sockets::Handle handle = sockets::open(AF_INET, SOCK_DGRAM, 0);
    if (handle == sockets::Invalid) {
        setSystemError(sockets::lastError(), "Cannot create a UDP socket");
        return;
    }
    FHandle = static_cast<std::intptr_t>(handle);
    setOk();
}

bool UdpSocket::resolve(const std::string& address, const std::string& port, Endpoint& out)
{
    out = {};
    char* end = nullptr;
    errno = 0;
    const long number = port.empty() ? -1 : std::strtol(port.c_str(), &end, 10);
    if (port.empty() || *end != '\0' || errno != 0 || number < 0 || number > 65535) {
        setError(LinkResult::Kind::BadArgument, "Invalid UDP port \"" + port + "\"", EINVAL);
        return false;
    }
    out.port = static_cast<uint16_t>(number);
    if (address.empty() || address == "0.0.0.0")
        return true;
    // Dotted addresses only: a name would need a lookup the user did not ask for.
    if (const auto parsed = parseIpv4(address)) {
        out.address = *parsed;
        return true;
    }
    setError(LinkResult::Kind::BadArgument, "Invalid IPv4 address \"" + address + "\"", EINVAL);
    return false;
}

void UdpSocket::bind(const std::string& address, const std::string& port)
{
    if (!ensureSocket())
        return;
    Endpoint local;
    if (!resolve(address, port, local))
        return;
    const sockaddr_in bound = sockets::ipv4SocketAddress(local.address, local.port);
    if (::bind(sockets::handleOf(FHandle), reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0) {
        setSystemError(sockets::lastError(), "Cannot bind UDP " + address + ":" + port);
        return;
    }
    setOk();
}

// Only the send wait is stored here; each recvPacket call brings its own receive wait.
void UdpSocket::setTimeout(int ms)
{
    FSendTimeout = ms;
    setOk();
}

void UdpSocket::setMulticastTtl(int ttl)
{
    if (!ensureSocket())
        return;
    // The option takes a single byte, so ttl is cut to 0..255: 300 becomes 44.
    const unsigned char value = static_cast<unsigned char>(ttl);
    if (::setsockopt(sockets::handleOf(FHandle), IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&value),
                     sizeof value) != 0) {
        setSystemError(sockets::lastError(), "Cannot set the multicast TTL");
        return;
    }
    setOk();
}

void UdpSocket::enableBroadcast(bool on)
{
    if (!ensureSocket())
        return;
    if (!sockets::setFlag(sockets::handleOf(FHandle), SOL_SOCKET, SO_BROADCAST, on)) {
        setSystemError(sockets::lastError(), "Cannot set broadcast");
        return;
    }
    setOk();
}

bool UdpSocket::broadcastEnabled() const
{
    return FHandle != -1 && sockets::flagSet(sockets::handleOf(FHandle), SOL_SOCKET, SO_BROADCAST);
}

// Only stores the peer and makes no system connect, so datagrams from any sender can still be
// received. An address made only of spaces counts as empty.
void UdpSocket::connect(const std::string& address, const std::string& port)
{
    // "Any address" is for binding: as a destination the system takes it for this machine.
    if (address.find_first_not_of(' ') == std::string::npos || address == "0.0.0.0") {
        setError(LinkResult::Kind::BadArgument, "No destination address", EINVAL);
        return;
    }
    Endpoint peer;
    if (!resolve(address, port, peer))
        return;
    // FPeer is assigned only after resolve succeeds, so a rejected address keeps the earlier peer.
    FPeer = peer;
    FHasPeer = true;
    setOk();
}

void UdpSocket::sendString(const std::string& bytes)
{
    if (!ensureSocket())
        return;
    if (!FHasPeer) {
        setError(LinkResult::Kind::BadArgument, "No peer to send to", EDESTADDRREQ);
        return;
    }
    // Waits up to FSendTimeout for room to send. Any result of 0 or below, whether a time-out or a
    // poll error, is recorded as TimedOut.
    if (sockets::waitFor(sockets::handleOf(FHandle), POLLOUT, FSendTimeout) <= 0) {
        setError(LinkResult::Kind::TimedOut, "Connection timed out");
        return;
    }
    if (sockets::sendBytesTo(sockets::handleOf(FHandle), bytes.data(), bytes.size(),
                             sockets::ipv4SocketAddress(FPeer.address, FPeer.port)) < 0) {
        setSystemError(sockets::lastError(), "Cannot send to " + getRemoteSinIp());
        return;
    }
    setOk();
}

void UdpSocket::acceptOnlyFrom(const std::string& address, const std::string& port)
{
    Endpoint accepted;
    // A failed resolve leaves any earlier filter in place.
    if (!resolve(address, port, accepted))
        return;
    FAcceptOnly = accepted;
    setOk();
}

// Reads and drops the waiting datagram when its sender is not the accepted address.
bool UdpSocket::droppedForeignDatagram()
{
    if (!FAcceptOnly)
        return false;
    sockaddr_in from{};
    // If the sender cannot be peeked, the datagram is kept and counted as readable.
    if (!sockets::peekSender(sockets::handleOf(FHandle), from) ||
        Endpoint{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)} == *FAcceptOnly)
        return false;
    sockets::dropDatagram(sockets::handleOf(FHandle));
    return true;
}

bool UdpSocket::canRead(int ms)
{
    if (FHandle == -1)
        return false;
    // A negative ms counts as 0, which gives one poll that does not wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    // Each dropped foreign datagram loops back with only the time left before the deadline, so
    // filtering never stretches the total wait. For example, with ms 100 and a foreign datagram at
    // 30 ms, the next poll waits about 70 ms.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (sockets::waitFor(sockets::handleOf(FHandle), POLLIN, static_cast<int>(std::max<int64_t>(left.count(), 0))) <= 0)
            return false;
        if (!droppedForeignDatagram())
            return true;
    }
}

std::string UdpSocket::recvPacket(int ms)
{
    if (!ensureSocket())
        return {};
    if (!canRead(ms)) {
        setError(LinkResult::Kind::TimedOut, "Connection timed out");
        return {};
    }
    // 65536 bytes holds any IPv4 UDP payload, so a datagram is never cut short.
    char buffer[65536];
    sockaddr_in from{};
    const long n = sockets::receiveBytes(sockets::handleOf(FHandle), buffer, sizeof buffer, &from);
    if (n < 0) {
        const int err = sockets::lastError();
        // A would-block error after a successful poll is reported as a time-out, not as a system
        // error.
        if (sockets::wouldBlock(err))
            setError(LinkResult::Kind::TimedOut, "Connection timed out");
        else
            setSystemError(err, "Receive failed");
        return {};
    }
    // The sender becomes the peer, so a later sendString answers it without a connect.
    FPeer = {ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
    FHasPeer = true;
    setOk();
    return std::string(buffer, static_cast<size_t>(n));
}

// FResult is left unchanged. Calls after the first do nothing because FHandle is already -1.
void UdpSocket::closeSocket()
{
    if (FHandle != -1)
        sockets::close(sockets::handleOf(FHandle));
    FHandle = -1;
}

std::string UdpSocket::getRemoteSinIp() const { return ipv4Text(FPeer.address); }

int UdpSocket::getRemoteSinPort() const { return FPeer.port; }

int UdpSocket::getLocalSinPort() const
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // Returns 0 when there is no socket or getsockname fails.
    if (FHandle == -1 || ::getsockname(sockets::handleOf(FHandle), reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

std::string UdpSocket::localName()
{
    const std::string name = sockets::hostName();
    return name.empty() ? "127.0.0.1" : name;
}
