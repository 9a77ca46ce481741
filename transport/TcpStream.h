#pragma once
#include "LinkResult.h"

#include <cstdint>
#include <string>

// One TCP connection to a network serial server, with bounded waits. Operations
// never throw; each failing one leaves its outcome in lastResult.
class TcpStream {
public:
    TcpStream() = default;
    ~TcpStream() { close(); }
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    // name: what the user gave, for messages. Host may be a name: the user typed it.
    bool connect(const std::string& name, const std::string& host, const std::string& port, int timeoutMs);
    void close();
    bool isOpen() const { return FHandle != -1; }
    // Every byte, or false when the server stops taking them for timeoutMs.
    bool sendAll(const std::string& bytes, int timeoutMs);
    // True when bytes (or the server's close) can be read within ms.
    bool waitReadable(int ms);
    // What can be read without waiting, up to maxBytes (a flooding server cannot keep
    // this reading for ever); empty with closed() once the server hung up.
    std::string readAvailable(size_t maxBytes = 65536);
    bool closed() const { return FClosed; }
    const LinkResult& lastResult() const { return FResult; }

private:
    void setResult(LinkResult result) { FResult = std::move(result); }

    std::string FName;
    std::intptr_t FHandle = -1; // the system's socket
    bool FClosed = false;
    LinkResult FClosedResult; // how the server's side ended, once FClosed
    LinkResult FResult;
};
