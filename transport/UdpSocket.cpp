#include "UdpSocket.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

UdpSocket::~UdpSocket() { CloseSocket(); }

void UdpSocket::setOk()
{
    FLastError = 0;
    FLastErrorDesc.clear();
}

void UdpSocket::setError(int code, std::string text)
{
    FLastError = code;
    FLastErrorDesc = std::move(text);
}

void UdpSocket::setErrno(int err, const std::string& what) { setError(err, what + ": " + std::strerror(err)); }

bool UdpSocket::ensureSocket()
{
    if (FHandle >= 0)
        return true;
    setError(EBADF, "Socket not created");
    return false;
}

void UdpSocket::CreateSocket()
{
    CloseSocket();
    FHandle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (FHandle < 0) {
        setErrno(errno, "Cannot create a UDP socket");
        return;
    }
    setOk();
}

bool UdpSocket::resolve(const std::string& address, const std::string& port, sockaddr_in& out)
{
    out = {};
    out.sin_family = AF_INET;
    char* end = nullptr;
    errno = 0;
    const long number = port.empty() ? -1 : std::strtol(port.c_str(), &end, 10);
    if (port.empty() || *end != '\0' || errno != 0 || number < 0 || number > 65535) {
        setError(EINVAL, "Invalid UDP port \"" + port + "\"");
        return false;
    }
    out.sin_port = htons(static_cast<uint16_t>(number));
    if (address.empty() || address == "0.0.0.0") {
        out.sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    // Dotted addresses only: a name would need a lookup the user did not ask for.
    if (::inet_pton(AF_INET, address.c_str(), &out.sin_addr) == 1)
        return true;
    setError(EINVAL, "Invalid IPv4 address \"" + address + "\"");
    return false;
}

void UdpSocket::Bind(const std::string& address, const std::string& port)
{
    if (!ensureSocket())
        return;
    sockaddr_in local;
    if (!resolve(address, port, local))
        return;
    if (::bind(FHandle, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        setErrno(errno, "Cannot bind UDP " + address + ":" + port);
        return;
    }
    setOk();
}

void UdpSocket::SetTimeout(int ms)
{
    FSendTimeout = ms;
    setOk();
}

void UdpSocket::SetMulticastTTL(int ttl)
{
    if (!ensureSocket())
        return;
    const unsigned char value = static_cast<unsigned char>(ttl);
    if (::setsockopt(FHandle, IPPROTO_IP, IP_MULTICAST_TTL, &value, sizeof value) != 0) {
        setErrno(errno, "Cannot set the multicast TTL");
        return;
    }
    setOk();
}

void UdpSocket::EnableBroadcast(bool on)
{
    if (!ensureSocket())
        return;
    const int value = on ? 1 : 0;
    if (::setsockopt(FHandle, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) != 0) {
        setErrno(errno, "Cannot set broadcast");
        return;
    }
    setOk();
}

bool UdpSocket::BroadcastEnabled() const
{
    int value = 0;
    socklen_t length = sizeof value;
    return FHandle >= 0 && ::getsockopt(FHandle, SOL_SOCKET, SO_BROADCAST, &value, &length) == 0 && value != 0;
}

void UdpSocket::Connect(const std::string& address, const std::string& port)
{
    // "Any address" is for binding: as a destination the system takes it for this machine.
    if (address.find_first_not_of(' ') == std::string::npos || address == "0.0.0.0") {
        setError(EINVAL, "No destination address");
        return;
    }
    sockaddr_in peer;
    if (!resolve(address, port, peer))
        return;
    FPeer = peer;
    FHasPeer = true;
    setOk();
}

void UdpSocket::SendString(const std::string& bytes)
{
    if (!ensureSocket())
        return;
    if (!FHasPeer) {
        setError(EDESTADDRREQ, "No peer to send to");
        return;
    }
    pollfd p{FHandle, POLLOUT, 0};
    if (::poll(&p, 1, FSendTimeout) <= 0) {
        setError(LinkError::UdpTimeout, "Connection timed out");
        return;
    }
    if (::sendto(FHandle, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&FPeer), sizeof FPeer) < 0) {
        setErrno(errno, "Cannot send to " + GetRemoteSinIP());
        return;
    }
    setOk();
}

void UdpSocket::AcceptOnlyFrom(const std::string& address, const std::string& port)
{
    sockaddr_in accepted{};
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
    char byte;
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    if (::recvfrom(FHandle, &byte, 1, MSG_PEEK | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength) < 0 ||
        (from.sin_addr.s_addr == FAcceptOnly->sin_addr.s_addr && from.sin_port == FAcceptOnly->sin_port))
        return false;
    ::recv(FHandle, &byte, 1, MSG_DONTWAIT); // the rest of the datagram goes with it
    return true;
}

bool UdpSocket::CanRead(int ms)
{
    if (FHandle < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{FHandle, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        if (!droppedForeignDatagram())
            return true;
    }
}

std::string UdpSocket::RecvPacket(int ms)
{
    if (!ensureSocket())
        return {};
    if (!CanRead(ms)) {
        setError(LinkError::UdpTimeout, "Connection timed out");
        return {};
    }
    char buffer[65536];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = ::recvfrom(FHandle, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                                 &fromLength);
    if (n < 0) {
        if (errno == EAGAIN)
            setError(LinkError::UdpTimeout, "Connection timed out");
        else
            setErrno(errno, "Receive failed");
        return {};
    }
    FPeer = from;
    FHasPeer = true;
    setOk();
    return std::string(buffer, static_cast<size_t>(n));
}

void UdpSocket::CloseSocket()
{
    if (FHandle >= 0)
        ::close(FHandle);
    FHandle = -1;
}

std::string UdpSocket::GetRemoteSinIP() const
{
    char text[INET_ADDRSTRLEN] = "";
    ::inet_ntop(AF_INET, &FPeer.sin_addr, text, sizeof text);
    return text;
}

int UdpSocket::GetRemoteSinPort() const { return ntohs(FPeer.sin_port); }

int UdpSocket::GetLocalSinPort() const
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (FHandle < 0 || ::getsockname(FHandle, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

std::string UdpSocket::LocalName()
{
    char name[HOST_NAME_MAX + 1] = "";
    if (::gethostname(name, sizeof name) != 0 || name[0] == '\0')
        return "127.0.0.1";
    return name;
}
