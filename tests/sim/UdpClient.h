/*
 * Gives each simulator test one UDP socket that sends datagrams to any address and port and waits
 * up to a time limit for a reply with its sender; copying is deleted so one object holds the
 * descriptor.
 */
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// A test's UDP socket on 127.0.0.1 with a port the system picks.
class UdpClient {
public:
    struct Received {
        std::string payload;
        std::string fromIp;
        uint16_t fromPort;
    };

    UdpClient();
    ~UdpClient();
    UdpClient(const UdpClient&) = delete;
    UdpClient& operator=(const UdpClient&) = delete;

    void allowBroadcast();
    void sendTo(const std::string& ip, uint16_t port, const std::string& payload);
    std::optional<Received> receive(std::chrono::milliseconds limit = std::chrono::seconds(5));

private:
    int FFd = -1;
};
