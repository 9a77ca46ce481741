/*
 * Floods one client from a thread. serve accepts a single client and sets its send buffer, then
 * sends the byteAt pattern in chunks of up to 64 KiB until the total is sent, the deadline FEnd
 * passes, stop is asked for, or a hard send error occurs. FSent and FFinished are atomics that the
 * test thread reads while this runs. Afterwards the client stays open until destruction.
 */
#include "FloodingTcpServer.h"

#include "LoopbackServerSocket.h"
#include "SocketSystem.h"

#include <string>

namespace {
// How often the server looks at the stop request while the client does not read.
constexpr int stopCheckMs = 20;
}

FloodingTcpServer::FloodingTcpServer(size_t total, int sendBuffer, std::chrono::milliseconds longest)
    : FTotal(total), FSendBuffer(sendBuffer), FEnd(std::chrono::steady_clock::now() + longest)
{
    FListener = listenOnLoopbackPort(FPort);
    FThread = std::thread([this] { serve(); });
}

FloodingTcpServer::~FloodingTcpServer()
{
    FStopping = true;
    FThread.join();
    sockets::close(sockets::handleOf(FListener));
}

void FloodingTcpServer::serve()
{
    const sockets::Handle listener = sockets::handleOf(FListener);
    std::intptr_t accepted = -1;
    while (accepted == -1 && !FStopping)
        if (sockets::waitFor(listener, POLLIN, stopCheckMs) == 1)
            accepted = acceptWithoutBlocking(FListener);
    if (accepted == -1)
        return;
    const sockets::Handle client = sockets::handleOf(accepted);
    ::setsockopt(client, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&FSendBuffer), sizeof FSendBuffer);
    std::string chunk(65536, '\0');
    while (!FStopping && std::chrono::steady_clock::now() < FEnd && (FTotal == Endless || FSent < FTotal)) {
        const size_t offset = FSent;
        // For a fixed total, the last chunk is cut to what remains: a total of 3 gives one chunk
        // of 3 bytes.
        const size_t size = FTotal == Endless ? chunk.size() : std::min(chunk.size(), FTotal - offset);
        // The chunk is refilled from FSent each round, so after a partial send the pattern resumes
        // exactly where the client's side stopped taking it.
        for (size_t i = 0; i < size; ++i)
            chunk[i] = byteAt(offset + i);
        if (sockets::waitFor(client, POLLOUT, stopCheckMs) != 1)
            continue;
        const long n = sockets::sendBytes(client, chunk.data(), size);
        if (n > 0)
            FSent += static_cast<size_t>(n);
        else if (!sockets::wouldBlock(sockets::lastError()) && !sockets::interrupted(sockets::lastError()))
            break;
    }
    // Only a fixed total sent in full counts as finished; an endless flood never does.
    FFinished = FTotal != Endless && FSent == FTotal;
    // Open until the end, so that the client sees a flood that stopped, not a hang-up.
    while (!FStopping)
        sockets::waitFor(listener, POLLIN, stopCheckMs);
    sockets::close(client);
}
