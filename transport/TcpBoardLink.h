#pragma once
#include "BoardLink.h"
#include "TcpStream.h"

// A serial port served raw over TCP by a network serial server (ser2net's tcp
// accepter): bytes both ways, the line set up by the server, no board controls.
class TcpBoardLink : public BoardLink {
public:
    // name: what the user gave ("tcp://host:port"), for messages.
    TcpBoardLink(std::string name, std::string host, std::string port, int connectTimeoutMs = 5000);

    bool Open() override;
    void Close() override { FStream.Close(); }
    std::string Name() const override { return FName; }
    LinkCapabilities Capabilities() const override { return {false, false, false}; }
    // The server sets the line's rate; bytes take no longer than at 9600 bit/s.
    unsigned LineBitRate() const override { return 9600; }
    void SendString(const std::string& bytes) override;
    std::string RecvPacket(int ms) override;
    bool CanRead(int ms) override;
    size_t DiscardInput() override;
    const LinkResult& LastResult() const override { return FResult; }

private:
    void takeStreamError();

    std::string FName;
    std::string FHost;
    std::string FPort;
    int FConnectTimeoutMs;
    TcpStream FStream;
    LinkResult FResult;
};
