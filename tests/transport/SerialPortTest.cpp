/*
 * Checks SerialPort against a pseudo-terminal whose master end acts as the device: setting bit
 * rates, moving bytes both ways, timeouts, refusing a second opener and bad paths, and a device
 * vanishing mid-read. Each check reads the outcome of the last call from lastResult().
 */
#include "PtyPair.h"
#include "SerialPort.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Gathers what the port wrote until want bytes have arrived, but stops early and returns what it
// has after two seconds with nothing readable or on a read giving end or error, so a short write
// fails the comparison instead of hanging.
std::string readMaster(int fd, size_t want)
{
    std::string data;
    while (data.size() < want) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            break;
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        data.append(buf, static_cast<size_t>(n));
    }
    return data;
}

TEST(SerialPort, OpensAnyBitRateAndCarriesBytesBothWays)
{
    PtyPair pty;
    SerialPort port;
    port.connect(pty.slavePath);
    ASSERT_TRUE(port.lastResult().ok()) << port.lastResult().text;
    // Each rate is read back from the master after config, so a rate rounded to some neighbouring
    // value fails the check.
    for (const int rate : {76800, 28800, 115200}) {
        port.config({.baud = rate, .parity = 'E'});
        EXPECT_TRUE(port.lastResult().ok()) << port.lastResult().text;
        EXPECT_EQ(pty.slaveSpeed(), rate);
    }

    // The explicit length keeps the zero byte, so the payload is checked as binary and not as text
    // ending at a zero.
    const std::string toDevice("\x7F\x00\xFF", 3);
    port.sendString(toDevice);
    EXPECT_TRUE(port.lastResult().ok());
    EXPECT_EQ(readMaster(pty.master, toDevice.size()), toDevice);

    const std::string fromDevice("\x79\x0B\x31", 3);
    ASSERT_EQ(::write(pty.master, fromDevice.data(), fromDevice.size()), 3);
    EXPECT_TRUE(port.canRead(2000));
    EXPECT_EQ(port.recvPacket(2000), fromDevice);
    EXPECT_TRUE(port.lastResult().ok());
}

TEST(SerialPort, ReceiveTimeOutIsEmptyAndTimedOut)
{
    PtyPair pty;
    SerialPort port;
    port.connect(pty.slavePath);
    port.config({.baud = 115200, .parity = 'E'});
    EXPECT_FALSE(port.canRead(10));
    EXPECT_EQ(port.recvPacket(20), "");
    EXPECT_EQ(port.lastResult().kind, LinkResult::Kind::TimedOut);
    EXPECT_EQ(port.lastResult().text, "Timeout during operation");
}

TEST(SerialPort, SecondOpenerIsRefusedUntilTheFirstCloses)
{
    PtyPair pty;
    SerialPort first;
    first.connect(pty.slavePath);
    ASSERT_TRUE(first.lastResult().ok());

    SerialPort second;
    second.connect(pty.slavePath);
    // config is called on the refused port, and lastResult must still report Refused afterwards.
    second.config({.baud = 115200, .parity = 'E'});
    EXPECT_EQ(second.lastResult().kind, LinkResult::Kind::Refused);
    EXPECT_NE(second.lastResult().text.find("in use"), std::string::npos) << second.lastResult().text;

    first.close();
    second.connect(pty.slavePath);
    EXPECT_TRUE(second.lastResult().ok()) << second.lastResult().text;
}

struct BadPortCase {
    const char* name;
    const char* path;
    const char* text;
    friend void PrintTo(const BadPortCase& c, std::ostream* os) { *os << c.name; }
};

class SerialPortBadPath : public ::testing::TestWithParam<BadPortCase> {};

TEST_P(SerialPortBadPath, IsRefusedWithAClearText)
{
    SerialPort port;
    port.connect(GetParam().path);
    port.config({.baud = 115200, .parity = 'E'});
    EXPECT_EQ(port.lastResult().kind, LinkResult::Kind::Refused);
    EXPECT_NE(port.lastResult().text.find(GetParam().text), std::string::npos) << port.lastResult().text;
    // Sending on a port that never opened must also report failure.
    port.sendString("x");
    EXPECT_FALSE(port.lastResult().ok());
}

// The last argument names each instance after its case, matching what PrintTo shows in failure
// output.
INSTANTIATE_TEST_SUITE_P(Paths, SerialPortBadPath,
                         ::testing::Values(BadPortCase{"Missing", "/dev/ttyDOESNOTEXIST9", "does not exist"},
                                           BadPortCase{"NotATerminal", "/dev/null", "not a serial port"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SerialPort, DeviceThatGoesAwayIsAnErrorNotATimeout)
{
    auto pty = std::make_unique<PtyPair>();
    SerialPort port;
    port.connect(pty->slavePath);
    ASSERT_TRUE(port.lastResult().ok());
    pty.reset(); // the master closes: as an adapter pulled out
    // With the master gone the read must fail with a kind other than TimedOut, so a caller can
    // tell a lost device from a quiet one.
    EXPECT_EQ(port.recvPacket(1000), "");
    EXPECT_FALSE(port.lastResult().ok());
    EXPECT_NE(port.lastResult().kind, LinkResult::Kind::TimedOut);
}

} // namespace
