#pragma once
// A TCP server on 127.0.0.1 that pours bytes at its one client: a fixed amount, or
// without end until it is destroyed (or its longest flood has passed, so that a link
// that would read for ever still lets the test end and report).
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

class FloodingTcpServer {
public:
    static constexpr size_t Endless = 0;
    // sendBuffer: the server's socket buffer. A small one makes what was sent (nearly
    // all) wait at the client; a large one keeps the client's side full however fast
    // it reads (each window update takes the next bytes out of this buffer at once).
    explicit FloodingTcpServer(size_t total = Endless, int sendBuffer = 4096,
                               std::chrono::milliseconds longest = std::chrono::seconds(10));
    ~FloodingTcpServer();
    FloodingTcpServer(const FloodingTcpServer&) = delete;
    FloodingTcpServer& operator=(const FloodingTcpServer&) = delete;

    int port() const { return FPort; }
    // Bytes the client's side has taken from the server so far.
    size_t sent() const { return FSent; }
    // True once a fixed amount has been sent in full.
    bool finished() const { return FFinished; }
    // The byte at offset i of the flood: never 0xFF, so telnet framing passes it unchanged.
    static char byteAt(size_t i) { return static_cast<char>(i % 251); }

private:
    void serve();

    size_t FTotal;
    int FSendBuffer;
    std::chrono::steady_clock::time_point FEnd;
    std::intptr_t FListener = -1;
    int FPort = 0;
    std::atomic<bool> FStopping{false};
    std::atomic<size_t> FSent{0};
    std::atomic<bool> FFinished{false};
    std::thread FThread;
};
