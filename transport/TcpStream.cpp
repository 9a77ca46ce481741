#include "TcpStream.h"

#include "SocketSystem.h"

#include <cerrno>

namespace {
// A non-blocking connect bounded by timeoutMs; the socket, or Invalid with the error in error.
sockets::Handle connectBounded(const addrinfo& a, int timeoutMs, int& error)
{
    const sockets::Handle handle = sockets::open(a.ai_family, a.ai_socktype, a.ai_protocol);
    if (handle == sockets::Invalid) {
        error = sockets::lastError();
        return handle;
    }
    if (::connect(handle, a.ai_addr, static_cast<socklen_t>(a.ai_addrlen)) == 0)
        return handle;
    error = sockets::lastError();
    if (sockets::connectPending(error)) {
        error = sockets::TimedOut;
        if (sockets::waitFor(handle, POLLOUT, timeoutMs) == 1) {
            socklen_t length = sizeof error;
            ::getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
        }
    }
    if (error == 0)
        return handle;
    sockets::close(handle);
    return sockets::Invalid;
}
}

bool TcpStream::connect(const std::string& name, const std::string& host, const std::string& port, int timeoutMs)
{
    close();
    FName = name;
    if (!sockets::startUp()) {
        const int err = sockets::lastError();
        setResult(LinkResult::fromSystem(err, "Cannot use the network for " + name));
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int err = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); err != 0) {
        setResult(LinkResult::failure(LinkResult::Kind::Refused,
                                      "Cannot find " + host + " (" + name + "): " + ::gai_strerror(err)));
        return false;
    }
    int lastError = sockets::Refused;
    sockets::Handle handle = sockets::Invalid;
    for (const addrinfo* a = found; a && handle == sockets::Invalid; a = a->ai_next)
        handle = connectBounded(*a, timeoutMs, lastError);
    ::freeaddrinfo(found);
    if (handle == sockets::Invalid) {
        setResult(LinkResult::fromSystem(lastError, "Cannot connect to " + name + ": " + sockets::errorText(lastError)));
        return false;
    }
    FHandle = static_cast<std::intptr_t>(handle);
    // Each exchange is a short frame that waits for its answer: send it at once.
    sockets::setFlag(handle, IPPROTO_TCP, TCP_NODELAY, true);
    // A server that sends a long reply in pieces without TCP_NODELAY holds each piece
    // until the last is acknowledged; a delayed acknowledgement (up to 40 ms) would
    // then stall every reply.
    sockets::acknowledgeAtOnce(handle);
    FClosed = false;
    setResult(LinkResult::success());
    return true;
}

void TcpStream::close()
{
    if (FHandle != -1)
        sockets::close(sockets::handleOf(FHandle));
    FHandle = -1;
}

bool TcpStream::sendAll(const std::string& bytes, int timeoutMs)
{
    if (FHandle == -1) {
        setResult(LinkResult::failure(LinkResult::Kind::Refused, FName + " is not open"));
        return false;
    }
    // A send into a connection the server has closed may still succeed once; the
    // close must stay the link's error, not give way to that success.
    if (FClosed) {
        setResult(FClosedResult);
        return false;
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        const long n = sockets::sendBytes(sockets::handleOf(FHandle), bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        const int err = n < 0 ? sockets::lastError() : 0;
        if (sockets::interrupted(err))
            continue;
        if (n < 0 && !sockets::wouldBlock(err)) {
            setResult(LinkResult::fromSystem(err, "Write failed on " + FName + ": " + sockets::errorText(err)));
            return false;
        }
        if (sockets::waitFor(sockets::handleOf(FHandle), POLLOUT, timeoutMs) <= 0) {
            setResult(LinkResult::failure(LinkResult::Kind::TimedOut, "Timeout during operation"));
            return false;
        }
    }
    setResult(LinkResult::success());
    return true;
}

bool TcpStream::waitReadable(int ms)
{
    if (FHandle == -1 || FClosed)
        return FClosed;
    return sockets::waitFor(sockets::handleOf(FHandle), POLLIN, ms) > 0;
}

std::string TcpStream::readAvailable(size_t maxBytes)
{
    std::string bytes;
    char buffer[4096];
    while (FHandle != -1 && !FClosed && bytes.size() < maxBytes) {
        const long n = sockets::receiveBytes(sockets::handleOf(FHandle), buffer, sizeof buffer, nullptr);
        if (n > 0) {
            bytes.append(buffer, static_cast<size_t>(n));
            continue;
        }
        const int err = n < 0 ? sockets::lastError() : 0;
        if (sockets::interrupted(err))
            continue;
        if (n < 0 && sockets::wouldBlock(err)) {
            // Linux leaves quick acknowledgement after each read: set it again.
            if (!bytes.empty())
                sockets::acknowledgeAtOnce(sockets::handleOf(FHandle));
            break;
        }
        FClosed = true;
        FClosedResult = LinkResult::failure(LinkResult::Kind::ClosedByPeer, FName + " was closed by the server",
                                            n == 0 ? sockets::Reset : err);
        setResult(FClosedResult);
    }
    return bytes;
}
