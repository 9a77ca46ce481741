#pragma once
#include "UniqueFd.h"

#include <cstdint>
#include <ctime>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <string_view>

struct Datagram {
    std::string payload;
    sockaddr_in from{};
    in_addr to{};       // the address it was sent to
    timespec arrival{}; // the kernel's receive time, to keep order across sockets
};

// A non-blocking IPv4 UDP socket bound to one address and port. Sharing the
// address lets several simulated modules bind port 48899 on one machine.
class DatagramSocket {
public:
    DatagramSocket(const std::string& ip, uint16_t port, bool shareAddress);
    int fd() const { return FFd.get(); }
    // The next waiting datagram, if any.
    std::optional<Datagram> receive();
    void send(const sockaddr_in& to, std::string_view payload);
    // The port it is bound to (the system's choice when bound to port 0).
    uint16_t port() const;

private:
    UniqueFd FFd;
    std::string FName; // ip:port, for messages
};

bool arrivedBefore(const Datagram& a, const Datagram& b);
