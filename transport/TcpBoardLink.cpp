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
    FResult = FStream.LastResult();
}

bool TcpBoardLink::Open()
{
    const bool opened = FStream.Connect(FName, FHost, FPort, FConnectTimeoutMs);
    takeStreamError();
    return opened;
}

void TcpBoardLink::SendString(const std::string& bytes)
{
    FStream.SendAll(bytes, sendTimeoutMs);
    takeStreamError();
}

bool TcpBoardLink::CanRead(int ms) { return FStream.IsOpen() && !FStream.Closed() && FStream.WaitReadable(ms); }

std::string TcpBoardLink::RecvPacket(int ms)
{
    if (!FStream.IsOpen()) {
        FResult = LinkResult::failure(LinkResult::Kind::Refused, FName + " is not open");
        return {};
    }
    std::string bytes;
    if (FStream.WaitReadable(ms))
        bytes = FStream.ReadAvailable();
    if (!bytes.empty()) {
        FResult = LinkResult::success();
    } else if (FStream.Closed()) {
        takeStreamError();
    } else {
        FResult = LinkResult::failure(LinkResult::Kind::TimedOut, "Timeout during operation");
    }
    return bytes;
}

size_t TcpBoardLink::DiscardInput()
{
    // Everything waiting, but not for ever: a server that floods is seen by the next exchange.
    size_t dropped = 0;
    for (int i = 0; i < 16; ++i) {
        const size_t n = FStream.ReadAvailable().size();
        dropped += n;
        if (n == 0)
            break;
    }
    return dropped;
}
