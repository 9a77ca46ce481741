#include "SocketSystem.h"

#include "SystemErrorText.h"

#include <mutex>

#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace sockets {

bool startUp()
{
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        WSADATA data;
        started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    });
    return started;
}

Handle open(int family, int type, int protocol)
{
    if (!startUp())
        return Invalid;
    const Handle handle = ::socket(family, type, protocol);
    if (handle == Invalid)
        return Invalid;
    ::SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0);
    u_long nonBlocking = 1;
    ::ioctlsocket(handle, FIONBIO, &nonBlocking);
    if (type == SOCK_DGRAM) {
        // Otherwise a datagram that met a closed port makes the next receive fail.
        BOOL report = FALSE;
        DWORD returned = 0;
        ::WSAIoctl(handle, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
    }
    return handle;
}

void close(Handle handle)
{
    if (handle != Invalid)
        ::closesocket(handle);
}

int lastError() { return ::WSAGetLastError(); }

std::string errorText(int code) { return systemErrorText(static_cast<unsigned long>(code)); }

bool wouldBlock(int code) { return code == WSAEWOULDBLOCK; }

bool interrupted(int code) { return code == WSAEINTR; }

bool connectPending(int code) { return code == WSAEWOULDBLOCK || code == WSAEINPROGRESS; }

int waitFor(Handle handle, short events, int ms)
{
    WSAPOLLFD p{};
    p.fd = handle;
    p.events = events;
    int r;
    do {
        r = ::WSAPoll(&p, 1, ms < 0 ? 0 : ms);
    } while (r < 0 && ::WSAGetLastError() == WSAEINTR);
    return r;
}

long sendBytes(Handle handle, const char* bytes, size_t size)
{
    return ::send(handle, bytes, static_cast<int>(size), 0);
}

long sendBytesTo(Handle handle, const char* bytes, size_t size, const sockaddr_in& to)
{
    return ::sendto(handle, bytes, static_cast<int>(size), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

long receiveBytes(Handle handle, char* buffer, size_t size, sockaddr_in* from)
{
    int length = sizeof(sockaddr_in);
    return ::recvfrom(handle, buffer, static_cast<int>(size), 0, reinterpret_cast<sockaddr*>(from),
                      from ? &length : nullptr);
}

bool peekSender(Handle handle, sockaddr_in& from)
{
    // Room for any datagram: a truncated peek may fail without naming the sender.
    static thread_local char datagram[65536];
    int length = sizeof from;
    return ::recvfrom(handle, datagram, sizeof datagram, MSG_PEEK, reinterpret_cast<sockaddr*>(&from), &length) >= 0;
}

void dropDatagram(Handle handle)
{
    char byte;
    ::recv(handle, &byte, 1, 0); // the rest of a longer datagram is discarded with it
}

void acknowledgeAtOnce(Handle) {}

bool setFlag(Handle handle, int level, int option, bool on)
{
    const BOOL value = on ? TRUE : FALSE;
    return ::setsockopt(handle, level, option, reinterpret_cast<const char*>(&value), sizeof value) == 0;
}

bool flagSet(Handle handle, int level, int option)
{
    BOOL value = FALSE;
    int length = sizeof value;
    return ::getsockopt(handle, level, option, reinterpret_cast<char*>(&value), &length) == 0 && value != FALSE;
}

std::string hostName()
{
    char name[256] = "";
    if (!startUp() || ::gethostname(name, sizeof name) != 0)
        return {};
    return name;
}

} // namespace sockets
