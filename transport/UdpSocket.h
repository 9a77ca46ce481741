#pragma once
#include "LinkError.h"

#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <string>

// An IPv4 datagram socket. Connect only fixes the peer of later sends; a
// received datagram makes its sender the peer, unless AcceptOnlyFrom names the one
// address and port whose datagrams are read. Operations never throw; each leaves its
// outcome in LastError (0 = success) and LastErrorDesc.
class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    void CreateSocket();
    // "0.0.0.0" (or empty) and "0" mean any address and any port.
    void Bind(const std::string& address, const std::string& port);
    void SetTimeout(int ms);
    void SetMulticastTTL(int ttl);
    void EnableBroadcast(bool on);
    // Whether the socket may send to broadcast addresses (read back from the system).
    bool BroadcastEnabled() const;
    void Connect(const std::string& address, const std::string& port);
    // From now on datagrams from any other address and port are dropped unread.
    void AcceptOnlyFrom(const std::string& address, const std::string& port);
    void SendString(const std::string& bytes);
    // The payload of one datagram that arrived within ms; empty with 10060 on time-out.
    std::string RecvPacket(int ms);
    bool CanRead(int ms);
    void CloseSocket();

    std::string GetRemoteSinIP() const;
    int GetRemoteSinPort() const;
    // The port the system gave this socket (after Bind or the first send).
    int GetLocalSinPort() const;
    static std::string LocalName();

    int LastError() const { return FLastError; }
    std::string LastErrorDesc() const { return FLastErrorDesc; }

private:
    void setOk();
    void setError(int code, std::string text);
    void setErrno(int err, const std::string& what);
    bool resolve(const std::string& address, const std::string& port, sockaddr_in& out);
    bool ensureSocket();
    bool droppedForeignDatagram();

    int FHandle = -1;
    sockaddr_in FPeer{};
    bool FHasPeer = false;
    std::optional<sockaddr_in> FAcceptOnly;
    int FSendTimeout = 20000;
    int FLastError = 0;
    std::string FLastErrorDesc;
};
