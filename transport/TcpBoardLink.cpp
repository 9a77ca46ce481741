/*
 * Adapts a TcpStream to the BoardLink interface: each call forwards to the stream and copies the
 * stream's outcome into FResult, so lastResult describes the latest call. recvPacket tells data, a
 * close by the server and a plain time-out apart. Each wait for send buffer space is bounded by a
 * fixed 5000 ms.
 */
#include "TcpBoardLink.h"

namespace {
constexpr int sendTimeoutMs = 5000;
}

TcpBoardLink::TcpBoardLink(std::string name, std::string host, std::string port, int connectTimeoutMs)
    : FName(std::move(name)), FHost(std::move(host)), FPort(std::move(port)), FConnectTimeoutMs(connectTimeoutMs)
{
}

void TcpBoardLink::takeStreamError()
{
    FResult = FStream.lastResult();
}

bool TcpBoardLink::open()
{
    const bool opened = FStream.connect(FName, FHost, FPort, FConnectTimeoutMs);
    takeStreamError();
    return opened;
}

void TcpBoardLink::sendString(const std::string& bytes)
{
    FStream.sendAll(bytes, sendTimeoutMs);
    takeStreamError();
}

// A closed stream is reported as not readable here, although TcpStream::waitReadable returns true
// for it.
bool TcpBoardLink::canRead(int ms) { return FStream.isOpen() && !FStream.closed() && FStream.waitReadable(ms); }

std::string TcpBoardLink::recvPacket(int ms)
{
    if (!FStream.isOpen()) {
        FResult = LinkResult::failure(LinkResult::Kind::Refused, FName + " is not open");
        return {};
    }
    std::string bytes;
    if (FStream.waitReadable(ms))
        bytes = FStream.readAvailable();
    if (!bytes.empty()) {
        FResult = LinkResult::success();
    } else if (FStream.closed()) {
        // The stream's ClosedByPeer result is kept, so the close is not mistaken for a time-out.
        takeStreamError();
    } else {
        FResult = LinkResult::failure(LinkResult::Kind::TimedOut, "Timeout during operation");
    }
    return bytes;
}

size_t TcpBoardLink::discardInput()
{
    // Everything waiting, but not for ever: a server that floods is seen by the next exchange.
    size_t dropped = 0;
    // readAvailable reads until the socket would block; each further pass picks up what arrived
    // meanwhile, stopping at the first empty pass or after 16.
    for (int i = 0; i < 16; ++i) {
        const size_t n = FStream.readAvailable().size();
        dropped += n;
        if (n == 0)
            break;
    }
    return dropped;
}
