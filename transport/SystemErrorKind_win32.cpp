// GetLastError and Winsock codes (one numbering on Windows) as link result kinds.
#include "LinkResult.h"

#include <winsock2.h>
#include <windows.h>

// Maps a Windows system or Winsock code to a LinkResult kind; 0 is Ok and any unlisted code is
// SystemFailure. The switch compiles only because no two of these codes share a value.
LinkResult::Kind systemErrorKind(int systemCode)
{
    using Kind = LinkResult::Kind;
    switch (systemCode) {
    case 0:
        return Kind::Ok;
    case WSAETIMEDOUT:
    case WSAEWOULDBLOCK:
    case ERROR_TIMEOUT:
    case ERROR_SEM_TIMEOUT:
    case WAIT_TIMEOUT:
        return Kind::TimedOut;
    case WSAECONNREFUSED:
    case WSAEADDRINUSE:
    case WSAEHOSTUNREACH:
    case WSAENETUNREACH:
    case WSAHOST_NOT_FOUND:
    // A missing file or path, a sharing violation and a busy device are Refused, the same kind
    // SerialPort gives a missing or busy port.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return Kind::Refused;
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAESHUTDOWN:
    case ERROR_BROKEN_PIPE:
        return Kind::ClosedByPeer;
    case WSAEOPNOTSUPP:
    case WSAEAFNOSUPPORT:
    case WSAEPROTONOSUPPORT:
    case ERROR_NOT_SUPPORTED:
        return Kind::NotSupported;
    case WSAEINVAL:
    case WSAENOTSOCK:
    case WSAEDESTADDRREQ:
    case WSAEADDRNOTAVAIL:
    case WSAEFAULT:
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_HANDLE:
        return Kind::BadArgument;
    default:
        return Kind::SystemFailure;
    }
}
