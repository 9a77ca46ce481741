/*
 * Checks the due time that Wire gives each answer byte of the simulated target, measured from a
 * fixed t0. At OneMsBaud one character takes 1 ms, and config() sets the page erase time to 10 ms,
 * so every expected time can be worked out by hand. The cases cover spacing after the last request
 * byte, bytes that arrive faster than the line can carry them, erase work, baud 0, and reset.
 */
#include "HexBytes.h"
#include "Wire.h"

#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;
using Clock = Wire::Clock;

// At 11000 baud a character (11 bits) takes exactly 1 ms.
constexpr unsigned OneMsBaud = 11000;

class WireTiming : public testing::Test {
protected:
    // Built once per test from config() and an empty FaultPlan, so no faults are injected.
    Target target{config(), FaultPlan{}};
    const Clock::time_point t0 = Clock::now();

    static TargetConfig config()
    {
        TargetConfig c;
        c.pageEraseTime = 10ms;
        return c;
    }

    // Turns the absolute due times into offsets from a start point, so the expected values can be
    // written in milliseconds.
    static std::vector<Clock::duration> offsets(const std::vector<Wire::Byte>& out, Clock::time_point from)
    {
        std::vector<Clock::duration> result;
        for (const auto& b : out)
            result.push_back(b.due - from);
        return result;
    }
};

TEST_F(WireTiming, AnswerBytesLeaveOneCharacterApartAfterTheLastRequestByte)
{
    Wire wire(target, OneMsBaud);
    wire.receive(bytes("7F"), t0);
    // Both bytes arrive together but the second completes 1 ms after the first.
    const auto out = wire.receive(bytes("01 FE"), t0 + 100ms);
    // 01 completes at 100 ms and FE at 101 ms; the answer leaves one character later, from 102 ms,
    // with one byte each millisecond up to 106 ms.
    const std::vector<Clock::duration> expected{102ms, 103ms, 104ms, 105ms, 106ms};
    EXPECT_EQ(offsets(out, t0), expected);
}

TEST_F(WireTiming, BytesArrivingFasterThanTheLineAreSpacedOut)
{
    Wire wire(target, OneMsBaud);
    wire.receive(bytes("7F"), t0);                    // complete at 0
    wire.receive(bytes("01"), t0);                    // complete at 1 ms
    const auto out = wire.receive(bytes("FE"), t0);   // complete at 2 ms
    ASSERT_FALSE(out.empty());
    // Only the first answer byte is checked: it is due one character after FE completes at 2 ms.
    EXPECT_EQ(out.front().due - t0, 3ms);
}

TEST_F(WireTiming, EraseWorkDelaysTheAcknowledgement)
{
    Wire wire(target, OneMsBaud);
    wire.receive(bytes("7F 44 BB"), t0);
    // Two pages: 20 ms of work after the checksum completes at 100 + 6 ms.
    const auto out = wire.receive(bytes("00 01 00 00 00 01 00"), t0 + 100ms);
    ASSERT_EQ(out.size(), 1u);
    // The acknowledgement comes one character after the erase ends: 106 + 20 + 1 = 127 ms.
    EXPECT_EQ(out.front().due - t0, 106ms + 20ms + 1ms);
}

TEST_F(WireTiming, WithoutBaudOnlyWorkTakesTime)
{
    Wire wire(target, 0);
    // With baud 0 characters take no time, so every answer is due at the moment of arrival.
    const auto sync = wire.receive(bytes("7F 01 FE"), t0);
    for (const auto& b : sync)
        EXPECT_EQ(b.due, t0);
    const auto erase = wire.receive(bytes("44 BB 00 00 00 03 03"), t0 + 5ms);
    ASSERT_EQ(erase.size(), 2u);
    // 15 ms is the 5 ms arrival plus 10 ms of erase work, with no character time added.
    EXPECT_EQ(erase.back().due - t0, 15ms);
}

TEST_F(WireTiming, ResetForgetsWorkInProgress)
{
    Wire wire(target, OneMsBaud);
    wire.receive(bytes("7F 44 BB FF FF 00"), t0); // a mass erase: busy for seconds
    wire.reset(true, t0 + 10ms);
    const auto out = wire.receive(bytes("7F"), t0 + 10ms);
    ASSERT_EQ(out.size(), 1u);
    // The next byte is answered at 10 + 1 = 11 ms, so the erase in progress no longer delays it.
    EXPECT_EQ(out.front().due - t0, 11ms);
}
}
