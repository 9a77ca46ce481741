#include "SocketSystem.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>

namespace sockets {

bool startUp() { return true; }

Handle open(int family, int type, int protocol)
{
    return ::socket(family, type | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol);
}

void close(Handle handle)
{
    if (handle != Invalid)
        ::close(handle);
}

int lastError() { return errno; }

std::string errorText(int code) { return std::strerror(code); }

bool wouldBlock(int code) { return code == EAGAIN || code == EWOULDBLOCK; }

bool interrupted(int code) { return code == EINTR; }

bool connectPending(int code) { return code == EINPROGRESS; }

int waitFor(Handle handle, short events, int ms)
{
    pollfd p{handle, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, ms < 0 ? 0 : ms);
    } while (r < 0 && errno == EINTR);
    return r;
}

long sendBytes(Handle handle, const char* bytes, size_t size) { return ::send(handle, bytes, size, MSG_NOSIGNAL); }

long sendBytesTo(Handle handle, const char* bytes, size_t size, const sockaddr_in& to)
{
    return ::sendto(handle, bytes, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

long receiveBytes(Handle handle, char* buffer, size_t size, sockaddr_in* from)
{
    socklen_t length = sizeof(sockaddr_in);
    return ::recvfrom(handle, buffer, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(from),
                      from ? &length : nullptr);
}

bool peekSender(Handle handle, sockaddr_in& from)
{
    char byte;
    socklen_t length = sizeof from;
    return ::recvfrom(handle, &byte, 1, MSG_PEEK | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length) >= 0;
}

void dropDatagram(Handle handle)
{
    char byte;
    ::recv(handle, &byte, 1, MSG_DONTWAIT);
}

void acknowledgeAtOnce(Handle handle)
{
    const int on = 1;
    ::setsockopt(handle, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

bool setFlag(Handle handle, int level, int option, bool on)
{
    const int value = on ? 1 : 0;
    return ::setsockopt(handle, level, option, &value, sizeof value) == 0;
}

bool flagSet(Handle handle, int level, int option)
{
    int value = 0;
    socklen_t length = sizeof value;
    return ::getsockopt(handle, level, option, &value, &length) == 0 && value != 0;
}

std::string hostName()
{
    char name[HOST_NAME_MAX + 1] = "";
    if (::gethostname(name, sizeof name) != 0)
        return {};
    return name;
}

} // namespace sockets
