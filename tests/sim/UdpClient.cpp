/*
 * Wraps one IPv4 UDP socket for tests. The socket is bound to loopback when constructed and can be
 * allowed to send broadcasts. It sends a payload to an address and port, and waits a bounded time
 * for one datagram and its sender. Failures to create, bind or send throw std::runtime_error,
 * while receive reports a timeout or error as no value.
 */
#include "UdpClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

UdpClient::UdpClient() : FFd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
{
    // The port is left at 0, so the kernel picks a free local port.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (FFd < 0 || ::bind(FFd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        throw std::runtime_error(std::string("test socket: ") + std::strerror(errno));
}

UdpClient::~UdpClient()
{
    ::close(FFd);
}

void UdpClient::allowBroadcast()
{
    const int on = 1;
    ::setsockopt(FFd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}

void UdpClient::sendTo(const std::string& ip, uint16_t port, const std::string& payload)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, ip.c_str(), &to.sin_addr);
    if (::sendto(FFd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
        throw std::runtime_error("send to " + ip + ": " + std::strerror(errno));
}

std::optional<UdpClient::Received> UdpClient::receive(std::chrono::milliseconds limit)
{
    pollfd p{FFd, POLLIN, 0};
    // A timeout (0) and a poll error (negative) both return no value.
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0)
        return std::nullopt;
    // 65536 bytes holds any UDP payload, so a datagram is never cut short.
    char buffer[65536];
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    const ssize_t n = ::recvfrom(FFd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (n < 0)
        return std::nullopt;
    char ip[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
    return Received{std::string(buffer, static_cast<size_t>(n)), ip, ntohs(from.sin_port)};
}
