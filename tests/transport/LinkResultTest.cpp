/*
 * Checks how LinkResult turns system error codes into kinds for this platform's codes, and that
 * fromSystem keeps both the code and the text. It also checks that LinkError::shownNumber gives a
 * number only for a refused serial device, and that success carries no code and no text. Each
 * parameterised case has a name that gtest uses for printing and for the generated test name.
 */
#include "LinkError.h"
#include "LinkResult.h"

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
#else
#include <cerrno>
#endif

#include <gtest/gtest.h>

namespace {

using Kind = LinkResult::Kind;

// One row: the name for the generated test, the system code, and the kind it must map to.
struct SystemCodeCase {
    const char* name;
    int code;
    Kind kind;
    // Lets gtest print the case by its name in failure messages instead of dumping its bytes.
    friend void PrintTo(const SystemCodeCase& c, std::ostream* os) { *os << c.name; }
};

class SystemCodeKind : public ::testing::TestWithParam<SystemCodeCase> {};

TEST_P(SystemCodeKind, IsTheKindTheCodeMeans)
{
    // Compares the names rather than the enum values, so a failure shows readable kinds.
    EXPECT_EQ(kindName(systemErrorKind(GetParam().code)), std::string(kindName(GetParam().kind)));
    // fromSystem must classify the same way as systemErrorKind, and keep the code and the text
    // unchanged.
    const LinkResult result = LinkResult::fromSystem(GetParam().code, "what happened");
    EXPECT_EQ(result.kind, GetParam().kind);
    EXPECT_EQ(result.systemCode, GetParam().code);
    EXPECT_EQ(result.text, "what happened");
}

// On Windows the rows mix Winsock codes with Win32 codes, on other systems errno values; zero maps
// to Ok on both, and EAGAIN counts as TimedOut rather than a failure.
INSTANTIATE_TEST_SUITE_P(
    ThisSystem, SystemCodeKind,
    ::testing::Values(
#ifdef _WIN32
        SystemCodeCase{"Success", 0, Kind::Ok}, SystemCodeCase{"SocketTimedOut", WSAETIMEDOUT, Kind::TimedOut},
        SystemCodeCase{"SemaphoreTimeout", ERROR_SEM_TIMEOUT, Kind::TimedOut},
        SystemCodeCase{"ConnectionRefused", WSAECONNREFUSED, Kind::Refused},
        SystemCodeCase{"AddressInUse", WSAEADDRINUSE, Kind::Refused},
        SystemCodeCase{"FileNotFound", ERROR_FILE_NOT_FOUND, Kind::Refused},
        SystemCodeCase{"SharingViolation", ERROR_SHARING_VIOLATION, Kind::Refused},
        SystemCodeCase{"ConnectionReset", WSAECONNRESET, Kind::ClosedByPeer},
        SystemCodeCase{"ConnectionAborted", WSAECONNABORTED, Kind::ClosedByPeer},
        SystemCodeCase{"OperationNotSupported", WSAEOPNOTSUPP, Kind::NotSupported},
        SystemCodeCase{"NotSupported", ERROR_NOT_SUPPORTED, Kind::NotSupported},
        SystemCodeCase{"InvalidArgument", WSAEINVAL, Kind::BadArgument},
        SystemCodeCase{"InvalidParameter", ERROR_INVALID_PARAMETER, Kind::BadArgument},
        SystemCodeCase{"AccessDenied", ERROR_ACCESS_DENIED, Kind::SystemFailure},
        SystemCodeCase{"NetworkDown", WSAENETDOWN, Kind::SystemFailure}
#else
        SystemCodeCase{"Success", 0, Kind::Ok}, SystemCodeCase{"TimedOut", ETIMEDOUT, Kind::TimedOut},
        SystemCodeCase{"WouldBlock", EAGAIN, Kind::TimedOut},
        SystemCodeCase{"ConnectionRefused", ECONNREFUSED, Kind::Refused},
        SystemCodeCase{"Busy", EBUSY, Kind::Refused}, SystemCodeCase{"NoSuchFile", ENOENT, Kind::Refused},
        SystemCodeCase{"NoDevice", ENODEV, Kind::Refused}, SystemCodeCase{"AddressInUse", EADDRINUSE, Kind::Refused},
        SystemCodeCase{"HostUnreachable", EHOSTUNREACH, Kind::Refused},
        SystemCodeCase{"ConnectionReset", ECONNRESET, Kind::ClosedByPeer},
        SystemCodeCase{"BrokenPipe", EPIPE, Kind::ClosedByPeer},
        SystemCodeCase{"OperationNotSupported", EOPNOTSUPP, Kind::NotSupported},
        SystemCodeCase{"NotATerminal", ENOTTY, Kind::NotSupported},
        SystemCodeCase{"InvalidArgument", EINVAL, Kind::BadArgument},
        SystemCodeCase{"BadDescriptor", EBADF, Kind::BadArgument},
        SystemCodeCase{"AddressNotAvailable", EADDRNOTAVAIL, Kind::BadArgument},
        // Permission denied has its own text (the dialout group), not the missing-port number.
        SystemCodeCase{"PermissionDenied", EACCES, Kind::SystemFailure},
        SystemCodeCase{"InputOutput", EIO, Kind::SystemFailure}
#endif
        ),
    [](const auto& info) { return std::string(info.param.name); });

// One row: the kind of the failure, whether the link is a serial device, and the number expected,
// if any.
struct ShownNumberCase {
    const char* name;
    Kind kind;
    bool serialDevice;
    std::optional<int> shown;
    friend void PrintTo(const ShownNumberCase& c, std::ostream* os) { *os << c.name; }
};

class LinkErrorShownNumber : public ::testing::TestWithParam<ShownNumberCase> {};

TEST_P(LinkErrorShownNumber, OnlyAMissingOrBusySerialPortHasOne)
{
    // The result is built from the kind alone, so shownNumber can depend only on that kind and on
    // serialDevice.
    const LinkResult result = LinkResult::failure(GetParam().kind, "why");
    EXPECT_EQ(LinkError::shownNumber(result, GetParam().serialDevice), GetParam().shown);
}

// Only Refused on a serial device gives 6; the same kind on a network server or a module gives
// none, and no other kind on a serial device gives one either.
INSTANTIATE_TEST_SUITE_P(
    Links, LinkErrorShownNumber,
    ::testing::Values(ShownNumberCase{"SerialPortRefused", Kind::Refused, true, 6},
                      ShownNumberCase{"SerialPortOpened", Kind::Ok, true, std::nullopt},
                      ShownNumberCase{"SerialPortOtherFailure", Kind::SystemFailure, true, std::nullopt},
                      ShownNumberCase{"SerialPortTimedOut", Kind::TimedOut, true, std::nullopt},
                      ShownNumberCase{"ServerRefused", Kind::Refused, false, std::nullopt},
                      ShownNumberCase{"ModuleRefused", Kind::Refused, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinkResult, SuccessIsOkWithNothingToSay)
{
    // success() must differ from a failure in every field the other tests read: ok, not timed out,
    // code zero, empty text.
    const LinkResult result = LinkResult::success();
    EXPECT_TRUE(result.ok());
    EXPECT_FALSE(result.timedOut());
    EXPECT_EQ(result.systemCode, 0);
    EXPECT_TRUE(result.text.empty());
}

} // namespace
