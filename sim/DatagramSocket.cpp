#include "DatagramSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>

namespace {
void enable(int fd, int level, int option, const std::string& what)
{
    const int on = 1;
    if (::setsockopt(fd, level, option, &on, sizeof on) != 0)
        throw std::runtime_error(what + ": " + std::strerror(errno));
}
}

DatagramSocket::DatagramSocket(const std::string& ip, uint16_t port, bool shareAddress)
    : FFd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)), FName(ip + ":" + std::to_string(port))
{
    if (FFd.get() < 0)
        throw std::runtime_error("socket for " + FName + ": " + std::strerror(errno));
    if (shareAddress)
        enable(FFd.get(), SOL_SOCKET, SO_REUSEADDR, "SO_REUSEADDR on " + FName);
    enable(FFd.get(), IPPROTO_IP, IP_PKTINFO, "IP_PKTINFO on " + FName);
    enable(FFd.get(), SOL_SOCKET, SO_TIMESTAMPNS, "SO_TIMESTAMPNS on " + FName);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1)
        throw std::runtime_error("not an IPv4 address: " + ip);
    if (::bind(FFd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot bind " + FName + ": " + std::strerror(errno));
}

std::optional<Datagram> DatagramSocket::receive()
{
    Datagram d;
    char buffer[65536];
    alignas(cmsghdr) char control[256];
    iovec io{buffer, sizeof buffer};
    msghdr message{};
    message.msg_name = &d.from;
    message.msg_namelen = sizeof d.from;
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(FFd.get(), &message, 0);
    if (n < 0)
        return std::nullopt;
    d.payload.assign(buffer, static_cast<size_t>(n));
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info{};
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            d.to = info.ipi_addr;
        } else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS)
            std::memcpy(&d.arrival, CMSG_DATA(c), sizeof d.arrival);
    }
    return d;
}

void DatagramSocket::send(const sockaddr_in& to, std::string_view payload)
{
    if (::sendto(FFd.get(), payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
        std::fprintf(stderr, "stm32-sim: send from %s failed: %s\n", FName.c_str(), std::strerror(errno));
}

bool arrivedBefore(const Datagram& a, const Datagram& b)
{
    return a.arrival.tv_sec != b.arrival.tv_sec ? a.arrival.tv_sec < b.arrival.tv_sec
                                                : a.arrival.tv_nsec < b.arrival.tv_nsec;
}

uint16_t DatagramSocket::port() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(FFd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("getsockname on " + FName + ": " + std::strerror(errno));
    return ntohs(address.sin_port);
}
