// errno values as link result kinds.
#include "LinkResult.h"

#include <cerrno>

// Maps an errno value to the LinkResult kind callers branch on; 0 is Ok and any value not listed
// is SystemFailure. Missing devices (ENOENT, ENODEV, ENXIO) and EBUSY count as Refused, the same
// kind as an unreachable host.
LinkResult::Kind systemErrorKind(int systemCode)
{
    using Kind = LinkResult::Kind;
    switch (systemCode) {
    case 0:
        return Kind::Ok;
    case ETIMEDOUT:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
        return Kind::TimedOut;
    case ECONNREFUSED:
    case EBUSY:
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case EADDRINUSE:
    case EHOSTUNREACH:
    case ENETUNREACH:
        return Kind::Refused;
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
    case ESHUTDOWN:
        return Kind::ClosedByPeer;
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
    case ENOSYS:
    case ENOTTY:
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
        return Kind::NotSupported;
    case EINVAL:
    case EBADF:
    case EDESTADDRREQ:
    case EADDRNOTAVAIL:
    case EFAULT:
    case ENAMETOOLONG:
        return Kind::BadArgument;
    default:
        return Kind::SystemFailure;
    }
}
