// The serial link's frame as the system is told it. A pseudo-terminal drops parity, so
// no run over one can tell 8E1 from 8N1: the settings are checked where they are built.
#include "SerialBoardLink.h"

#ifdef _WIN32
#include "CommState_win32.h"
#else
#include "Termios2.h"

#include <asm/termbits.h>
#endif

#include <gtest/gtest.h>

namespace {

class BootloaderLine : public ::testing::TestWithParam<unsigned> {};

TEST_P(BootloaderLine, IsEightDataBitsEvenParityOneStopBitAtItsRate)
{
    const unsigned rate = GetParam();
    const LineFormat format = SerialBoardLink::lineFormatAt(rate);
#ifdef _WIN32
    DCB state{};
    state.DCBlength = sizeof state;
    state.Parity = ODDPARITY; // what the port had before must not survive
    state.StopBits = TWOSTOPBITS;
    state.fOutxCtsFlow = TRUE;
    fillCommState(state, format, false);
    EXPECT_EQ(state.BaudRate, rate);
    EXPECT_EQ(state.ByteSize, 8);
    EXPECT_EQ(state.Parity, EVENPARITY);
    EXPECT_TRUE(state.fParity);
    EXPECT_EQ(state.StopBits, ONESTOPBIT);
    EXPECT_TRUE(state.fBinary);
    EXPECT_FALSE(state.fOutxCtsFlow);
    EXPECT_FALSE(state.fOutX);
    EXPECT_FALSE(state.fInX);
#else
    termios2 tio{};
    tio.c_cflag = PARODD | CSTOPB | CRTSCTS | CS7; // what the port had before must not survive
    rawserial::fill(tio, format);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(tio.c_cflag & PARENB);
    EXPECT_FALSE(tio.c_cflag & PARODD);
    EXPECT_FALSE(tio.c_cflag & CSTOPB);
    EXPECT_FALSE(tio.c_cflag & CRTSCTS);
    EXPECT_TRUE(tio.c_iflag & INPCK) << "parity is checked on the bytes received";
    EXPECT_FALSE(tio.c_iflag & (IXON | IXOFF));
    EXPECT_EQ(tio.c_cflag & CBAUD, static_cast<tcflag_t>(BOTHER));
    EXPECT_EQ(tio.c_ispeed, rate);
    EXPECT_EQ(tio.c_ospeed, rate);
#endif
}

// Standard rates and one without a Bnnn constant of its own.
INSTANTIATE_TEST_SUITE_P(Rates, BootloaderLine, ::testing::Values(1200u, 57600u, 76800u, 115200u),
                         [](const auto& info) { return std::to_string(info.param); });

} // namespace
