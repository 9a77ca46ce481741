#include "TcpStream.h"

#include "LinkError.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int pollOne(int fd, short events, int ms)
{
    pollfd p{fd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, ms < 0 ? 0 : ms);
    } while (r < 0 && errno == EINTR);
    return r;
}

// A non-blocking connect bounded by timeoutMs; the socket, or -1 with errno set.
int connectBounded(const addrinfo& a, int timeoutMs)
{
    const int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol);
    if (fd < 0)
        return -1;
    if (::connect(fd, a.ai_addr, a.ai_addrlen) == 0)
        return fd;
    int error = errno;
    if (error == EINPROGRESS) {
        error = ETIMEDOUT;
        if (pollOne(fd, POLLOUT, timeoutMs) == 1) {
            socklen_t length = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        }
    }
    if (error == 0)
        return fd;
    ::close(fd);
    errno = error;
    return -1;
}
}

void TcpStream::setError(int code, std::string text)
{
    FLastError = code;
    FLastErrorDesc = std::move(text);
}

bool TcpStream::Connect(const std::string& name, const std::string& host, const std::string& port, int timeoutMs)
{
    Close();
    FName = name;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int err = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); err != 0) {
        setError(EHOSTUNREACH, "Cannot find " + host + " (" + name + "): " + ::gai_strerror(err));
        return false;
    }
    int lastErrno = ECONNREFUSED;
    for (const addrinfo* a = found; a && FHandle < 0; a = a->ai_next) {
        FHandle = connectBounded(*a, timeoutMs);
        if (FHandle < 0)
            lastErrno = errno;
    }
    ::freeaddrinfo(found);
    if (FHandle < 0) {
        setError(lastErrno, "Cannot connect to " + name + ": " + std::strerror(lastErrno));
        return false;
    }
    // Each exchange is a short frame that waits for its answer: send it at once.
    const int on = 1;
    ::setsockopt(FHandle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    acknowledgeAtOnce();
    FClosed = false;
    setError(0, {});
    return true;
}

// A server that sends a long reply in pieces without TCP_NODELAY holds each piece
// until the last is acknowledged; a delayed acknowledgement (up to 40 ms) would
// then stall every reply. Linux clears quick mode by itself, so it is set after
// each read.
void TcpStream::acknowledgeAtOnce()
{
    const int on = 1;
    ::setsockopt(FHandle, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

void TcpStream::Close()
{
    if (FHandle >= 0)
        ::close(FHandle);
    FHandle = -1;
}

bool TcpStream::SendAll(const std::string& bytes, int timeoutMs)
{
    if (FHandle < 0) {
        setError(LinkError::InvalidHandle, FName + " is not open");
        return false;
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(FHandle, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            setError(errno, "Write failed on " + FName + ": " + std::strerror(errno));
            return false;
        }
        if (pollOne(FHandle, POLLOUT, timeoutMs) <= 0) {
            setError(LinkError::SerialTimeout, "Timeout during operation");
            return false;
        }
    }
    setError(0, {});
    return true;
}

bool TcpStream::WaitReadable(int ms)
{
    if (FHandle < 0 || FClosed)
        return FClosed;
    return pollOne(FHandle, POLLIN, ms) > 0;
}

std::string TcpStream::ReadAvailable(size_t maxBytes)
{
    std::string bytes;
    char buffer[4096];
    while (FHandle >= 0 && !FClosed && bytes.size() < maxBytes) {
        const ssize_t n = ::recv(FHandle, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            bytes.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            if (!bytes.empty())
                acknowledgeAtOnce();
            break;
        }
        FClosed = true;
        setError(n == 0 ? ECONNRESET : errno, FName + " was closed by the server");
    }
    return bytes;
}
