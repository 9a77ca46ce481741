#pragma once
#include "LinkResult.h"

#include <cstdint>
#include <optional>
#include <string>

// An IPv4 datagram socket. connect only fixes the peer of later sends; a
// received datagram makes its sender the peer, unless acceptOnlyFrom names the one
// address and port whose datagrams are read. Operations never throw; each leaves its
// outcome in lastResult.
class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    void createSocket();
    // "0.0.0.0" (or empty) and "0" mean any address and any port.
    void bind(const std::string& address, const std::string& port);
    void setTimeout(int ms);
    void setMulticastTtl(int ttl);
    void enableBroadcast(bool on);
    // Whether the socket may send to broadcast addresses (read back from the system).
    bool broadcastEnabled() const;
    void connect(const std::string& address, const std::string& port);
    // From now on datagrams from any other address and port are dropped unread.
    void acceptOnlyFrom(const std::string& address, const std::string& port);
    void sendString(const std::string& bytes);
    // The payload of one datagram that arrived within ms; empty with TimedOut on time-out.
    std::string recvPacket(int ms);
    bool canRead(int ms);
    void closeSocket();

    std::string getRemoteSinIp() const;
    int getRemoteSinPort() const;
    // The port the system gave this socket (after bind or the first send).
    int getLocalSinPort() const;
    static std::string localName();

    const LinkResult& lastResult() const { return FResult; }

private:
    void setOk();
    // A failure of this class's own finding; systemCode the errno value it stands for.
    void setError(LinkResult::Kind kind, std::string text, int systemCode = 0);
    // The system's code err, its kind and words after what.
    void setSystemError(int err, const std::string& what);
    // An IPv4 address and port in host order.
    struct Endpoint {
        uint32_t address = 0;
        uint16_t port = 0;
        bool operator==(const Endpoint&) const = default;
    };
    bool resolve(const std::string& address, const std::string& port, Endpoint& out);
    bool ensureSocket();
    bool droppedForeignDatagram();

    std::intptr_t FHandle = -1; // the system's socket
    Endpoint FPeer;
    bool FHasPeer = false;
    std::optional<Endpoint> FAcceptOnly;
    int FSendTimeout = 20000;
    LinkResult FResult;
};
