#pragma once
// The BSD socket calls the links use, the same on POSIX and on Winsock. Only .cpp files
// include this header: it brings in the system's socket headers.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

namespace sockets {

#ifdef _WIN32
using Handle = SOCKET;
inline constexpr Handle Invalid = INVALID_SOCKET;
inline constexpr int TimedOut = WSAETIMEDOUT;
inline constexpr int Refused = WSAECONNREFUSED;
inline constexpr int Reset = WSAECONNRESET;
#else
using Handle = int;
inline constexpr Handle Invalid = -1;
inline constexpr int TimedOut = ETIMEDOUT;
inline constexpr int Refused = ECONNREFUSED;
inline constexpr int Reset = ECONNRESET;
#endif

// The socket a class keeps in a system-free std::intptr_t member.
inline Handle handleOf(std::intptr_t stored) { return static_cast<Handle>(stored); }

// An IPv4 address and port, both in host order, as the socket calls take them.
inline sockaddr_in ipv4SocketAddress(uint32_t address, uint16_t port)
{
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_addr.s_addr = htonl(address);
    out.sin_port = htons(port);
    return out;
}

// Starts the system's socket library once per process; false when sockets cannot be used.
bool startUp();
// A non-blocking socket that child processes do not inherit; Invalid with lastError() set.
Handle open(int family, int type, int protocol);
void close(Handle handle);
// The error of the last failed socket call on this thread (errno or the Winsock code).
int lastError();
std::string errorText(int code);
bool wouldBlock(int code);
bool interrupted(int code);
bool connectPending(int code);
// 1 when one of events is ready within ms, 0 on time-out, -1 on error (retried when interrupted).
int waitFor(Handle handle, short events, int ms);
// What a closed peer or a refused send gives; never raises a signal.
long sendBytes(Handle handle, const char* bytes, size_t size);
long sendBytesTo(Handle handle, const char* bytes, size_t size, const sockaddr_in& to);
// One datagram or stream piece into buffer without waiting; -1 with lastError() when none.
long receiveBytes(Handle handle, char* buffer, size_t size, sockaddr_in* from);
// The sender of the next datagram without taking it; false when none is waiting.
bool peekSender(Handle handle, sockaddr_in& from);
// Takes the next datagram and throws it away.
void dropDatagram(Handle handle);
// Acknowledge received stream bytes at once where the system can (Linux clears it after each read).
void acknowledgeAtOnce(Handle handle);
bool setFlag(Handle handle, int level, int option, bool on);
bool flagSet(Handle handle, int level, int option);
std::string hostName();

} // namespace sockets
