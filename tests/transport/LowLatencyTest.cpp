// The serial driver's low-latency mode, asked for when a port opens and left as it was
// when it closes, through a driver that the test plays (a pseudo-terminal has no such flag).
#include "PtyPair.h"
#include "SerialBoardLink.h"
#include "SerialPort.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// How a driver behaves.
struct DriverState {
    int getError = 0; // non-zero: the driver keeps no such flag
    int setError = 0; // non-zero: the driver refuses to change it
    bool pty = false;
    bool on = false;  // the flag as the driver holds it
};

// A driver with or without the flag, recording what was set.
struct FakeDriver : SerialLowLatency {
    explicit FakeDriver(DriverState s) : state(s) {}
    DriverState state;
    std::vector<bool> sets; // every change asked for, in order

    int get(int, bool& value) override
    {
        value = state.on;
        return state.getError;
    }
    int set(int, bool value) override
    {
        sets.push_back(value);
        if (state.setError == 0)
            state.on = value;
        return state.setError;
    }
    bool pseudoTerminal(int) override { return state.pty; }
};

struct LatencyCase {
    const char* name;
    DriverState driver;
    std::vector<bool> setsWhileOpen;
    std::vector<bool> setsInAll;
    bool onWhileOpen;
    bool onAfterClose;
    std::string missing; // what the port says it lacks: the start of it, "" for nothing
    friend void PrintTo(const LatencyCase& c, std::ostream* os) { *os << c.name; }
};

class LowLatency : public ::testing::TestWithParam<LatencyCase> {};

TEST_P(LowLatency, IsAskedForOnOpenAndLeftAsItWasOnClose)
{
    const LatencyCase& c = GetParam();
    auto driver = std::make_shared<FakeDriver>(c.driver);
    PtyPair pty;
    SerialPort port;
    port.setLowLatencyDriver(driver);
    port.connect(pty.slavePath);
    ASSERT_TRUE(port.lastResult().ok()) << port.lastResult().text;
    EXPECT_EQ(driver->sets, c.setsWhileOpen);
    EXPECT_EQ(driver->state.on, c.onWhileOpen);
    const std::string missing = port.lowLatencyMissing();
    if (c.missing.empty())
        EXPECT_EQ(missing, "");
    else
        EXPECT_EQ(missing.rfind(pty.slavePath + ": " + c.missing, 0), 0u) << missing;
    port.close();
    EXPECT_EQ(driver->sets, c.setsInAll);
    EXPECT_EQ(driver->state.on, c.onAfterClose);
    EXPECT_EQ(port.lowLatencyMissing(), "") << "a closed port lacks nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, LowLatency,
    ::testing::Values(LatencyCase{"FlagOff", DriverState{.on = false}, {true}, {true, false}, true, false, ""},
                      LatencyCase{"FlagAlreadyOn", DriverState{.on = true}, {}, {}, true, true, ""},
                      LatencyCase{"NoSuchFlag", DriverState{.getError = ENOTTY}, {}, {}, false, false,
                                  "the serial driver offers no low-latency mode"},
                      LatencyCase{"ChangeRefused", DriverState{.setError = EPERM}, {true}, {true}, false, false,
                                  "the serial driver refused its low-latency mode"},
                      // A pseudo-terminal holds nothing back: nothing to say.
                      LatencyCase{"PseudoTerminal", DriverState{.getError = ENOTTY, .pty = true}, {}, {}, false, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The system's own driver settings on a real pseudo-terminal: no flag, and no complaint.
TEST(LowLatencySystem, APseudoTerminalOpensWithoutAComplaint)
{
    PtyPair pty;
    SerialBoardLink link(pty.slavePath, 115200, {});
    ASSERT_TRUE(link.open()) << link.lastResult().text;
    bool on = false;
    EXPECT_NE(systemSerialLowLatency()->get(pty.master, on), 0) << "a pseudo-terminal keeps no such flag";
    EXPECT_EQ(link.lowLatencyMissing(), "");
    link.close();
}

} // namespace
