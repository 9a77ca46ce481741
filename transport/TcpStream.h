#pragma once
#include "LinkResult.h"

#include <cstdint>
#include <string>

// One TCP connection to a network serial server, with bounded waits. Operations
// never throw; each failing one leaves its outcome in LastResult.
class TcpStream {
public:
    TcpStream() = default;
    ~TcpStream() { Close(); }
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    // name: what the user gave, for messages. Host may be a name: the user typed it.
    bool Connect(const std::string& name, const std::string& host, const std::string& port, int timeoutMs);
    void Close();
    bool IsOpen() const { return FHandle != -1; }
    // Every byte, or false when the server stops taking them for timeoutMs.
    bool SendAll(const std::string& bytes, int timeoutMs);
    // True when bytes (or the server's close) can be read within ms.
    bool WaitReadable(int ms);
    // What can be read without waiting, up to maxBytes (a flooding server cannot keep
    // this reading for ever); empty with Closed() once the server hung up.
    std::string ReadAvailable(size_t maxBytes = 65536);
    bool Closed() const { return FClosed; }
    const LinkResult& LastResult() const { return FResult; }

private:
    void setResult(LinkResult result) { FResult = std::move(result); }

    std::string FName;
    std::intptr_t FHandle = -1; // the system's socket
    bool FClosed = false;
    LinkResult FClosedResult; // how the server's side ended, once FClosed
    LinkResult FResult;
};
