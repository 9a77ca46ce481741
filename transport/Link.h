#pragma once
#include <string>

// What the bootloader exchanges need of a data link. Operations never throw;
// each one leaves its outcome in LastError (0 = success) and LastErrorDesc.
class Link {
public:
    virtual ~Link() = default;
    virtual void SendString(const std::string& bytes) = 0;
    // Bytes already waiting, or whatever arrives within ms; empty with an error on time-out.
    virtual std::string RecvPacket(int ms) = 0;
    virtual bool CanRead(int ms) = 0;
    virtual void CloseSocket() = 0;
    virtual int LastError() const = 0;
    virtual std::string LastErrorDesc() const = 0;
};

// Error codes the links report besides the system's errno values.
namespace LinkError {
constexpr int InvalidHandle = 6;        // port missing or in use
constexpr int SerialTimeout = 9997;     // serial receive time-out
constexpr int UdpTimeout = 10060;       // datagram receive time-out
}
