#pragma once
#include "BoardLink.h"
#include "TcpStream.h"

// A serial port served raw over TCP by a network serial server (ser2net's tcp
// accepter): bytes both ways, the line set up by the server, no board controls.
class TcpBoardLink : public BoardLink {
public:
    // name: what the user gave ("tcp://host:port"), for messages.
    TcpBoardLink(std::string name, std::string host, std::string port, int connectTimeoutMs = 5000);

    bool open() override;
    void close() override { FStream.close(); }
    std::string name() const override { return FName; }
    LinkCapabilities capabilities() const override { return {false, false, false}; }
    // The server sets the line's rate; bytes take no longer than at 9600 bit/s.
    unsigned lineBitRate() const override { return 9600; }
    void sendString(const std::string& bytes) override;
    std::string recvPacket(int ms) override;
    bool canRead(int ms) override;
    size_t discardInput() override;
    const LinkResult& lastResult() const override { return FResult; }

private:
    void takeStreamError();

    std::string FName;
    std::string FHost;
    std::string FPort;
    int FConnectTimeoutMs;
    TcpStream FStream;
    LinkResult FResult;
};
