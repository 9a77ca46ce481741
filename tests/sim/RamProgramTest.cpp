// The simulated chip running the check program the host writes into its RAM and starts
// with GO, on the core and USART layout of each family: it answers CRC requests on the
// line, keeps a hardware watchdog quiet, and resets the chip into its bootloader. A
// program that runs away is given up on.
#include "CheckProgram.h"
#include "CheckProgramWire.h"
#include "ChipOnLine.h"
#include "HexBytes.h"
#include "Options.h"
#include "Target.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace CheckProgramWire;
using namespace ChipOnLineHelpers;
using Clock = Target::Clock;

constexpr uint32_t flashStart = 0x08000000;
constexpr uint32_t imageSize = 64 * 1024;

std::string pattern(size_t n)
{
    std::string bytes;
    for (size_t i = 0; i < n; ++i)
        bytes += static_cast<char>((i * 29 + 5) ^ (i >> 8));
    return bytes;
}

CheckProgramLoad loadFor(const TargetConfig& config)
{
    const auto load = checkProgramFor(*Devices::findDevice(config.productId));
    EXPECT_TRUE(load.has_value());
    return load.value_or(CheckProgramLoad{});
}

struct FamilyCase {
    const char* name;
    const char* chip;
};

void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.name; }

class CheckProgramOnChip : public testing::TestWithParam<FamilyCase> {};

TEST_P(CheckProgramOnChip, AnswersTheCrcOfItsFlashAndResetsIntoItsBootloader)
{
    const TargetConfig config = shaped({"--chip", GetParam().chip});
    ChipOnLine chip(config);
    const std::string image = pattern(imageSize);
    ASSERT_TRUE(chip.target.memory().write(flashStart, image));
    chip.loadAndStart(loadFor(config).address, loadFor(config).bytes);

    // A range in two pieces, the second continuing from the first.
    const uint32_t first = crcFrom(0xFFFFFFFF, image.substr(0, 40000));
    EXPECT_EQ(hex(chip.send(request('C', 1, flashStart, 40000))), hex(answer('C', 1, flashStart, first)));
    EXPECT_EQ(hex(chip.send(request('C', 2, flashStart + 40000, imageSize - 40000, first))),
              hex(answer('C', 2, flashStart + 40000, crcFrom(0xFFFFFFFF, image))));
    // A damaged request is passed over; the next whole one is served.
    std::string damaged = request('C', 3, flashStart, 4);
    damaged[6] ^= 0x10;
    EXPECT_EQ(chip.send(damaged), "");
    EXPECT_EQ(hex(chip.send(request('C', 4, flashStart, 4))), hex(answer('C', 4, flashStart, crcFrom(0xFFFFFFFF, image.substr(0, 4)))));

    EXPECT_EQ(hex(chip.send(request('R', 5))), hex(answer('R', 5, 0, 0)));
    EXPECT_EQ(hex(chip.send("\x7F")), "79") << "the chip starts again in its bootloader";
}

// Each USART layout on each kind of core the families have.
INSTANTIATE_TEST_SUITE_P(Families, CheckProgramOnChip,
                         testing::Values(FamilyCase{"F407StatusDataM4", "0x413"}, FamilyCase{"F103StatusDataM3", "0x410"},
                                         FamilyCase{"L152StatusDataErasedToZero", "0x416"},
                                         FamilyCase{"F051InterruptStatusM0", "0x440"},
                                         FamilyCase{"L476InterruptStatusM4", "0x415"},
                                         FamilyCase{"H743InterruptStatusM7", "0x450"},
                                         FamilyCase{"U575InterruptStatusM33", "0x482"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckProgramLine, IsTheUsartTheFirstRequestArrivesOnThoughAnotherIsEnabled)
{
    // The F407's bootloader listens on USART1 and USART3: the line on USART3.
    const TargetConfig config = shaped({"--chip", "0x413", "--usart", "2"});
    ChipOnLine chip(config);
    chip.loadAndStart(loadFor(config).address, loadFor(config).bytes);
    EXPECT_EQ(hex(chip.send(request('C', 1, flashStart, 16))),
              hex(answer('C', 1, flashStart, crcFrom(0xFFFFFFFF, std::string(16, '\xFF')))));
}

struct WatchdogCase {
    const char* name;
    bool programRefreshes; // the host named the watchdog's key register to it
};

void PrintTo(const WatchdogCase& c, std::ostream* os) { *os << c.name; }

class CheckProgramWatchdog : public testing::TestWithParam<WatchdogCase> {};

// 10 ms of watchdog: the request comes half a second after GO, and its 64 KiB CRC
// takes the simulated core longer than that too.
TEST_P(CheckProgramWatchdog, ResetsTheChipUnlessTheProgramRefreshesIt)
{
    const TargetConfig config = shaped({"--chip", "0x413", "--hw-watchdog", "10"});
    ChipOnLine chip(config);
    CheckProgramLoad load = loadFor(config);
    if (!GetParam().programRefreshes)
        load.bytes.replace(0x10, 4, std::string(4, '\0'));
    chip.loadAndStart(load.address, load.bytes);
    chip.now += 500ms;
    const std::string answered = chip.send(request('C', 1, flashStart, imageSize));
    if (GetParam().programRefreshes) {
        EXPECT_EQ(hex(answered), hex(answer('C', 1, flashStart, crcFrom(0xFFFFFFFF, std::string(imageSize, '\xFF')))));
        EXPECT_EQ(chip.send("\x7F"), "") << "still the program, not the bootloader";
    } else {
        EXPECT_EQ(answered, "");
        EXPECT_EQ(hex(chip.send("\x7F")), "79") << "the watchdog reset the chip into its bootloader";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckProgramWatchdog,
                         testing::Values(WatchdogCase{"Refreshed", true}, WatchdogCase{"NotRefreshed", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A vector table and "b ." after it: it never polls the line.
std::string runawayProgram(uint32_t at)
{
    std::string bytes;
    appendWord(bytes, at + 0x100);
    appendWord(bytes, (at + 8) | 1);
    bytes += "\xFE\xE7\xFE\xE7";
    return bytes;
}

struct RunawayCase {
    const char* name;
    std::vector<std::string> args;
    const char* laterSync; // the answer to 0x7F a few seconds on
};

void PrintTo(const RunawayCase& c, std::ostream* os) { *os << c.name; }

class RunawayProgram : public testing::TestWithParam<RunawayCase> {};

TEST_P(RunawayProgram, IsGivenUpOnWithinItsBudget)
{
    TargetConfig config = shaped(GetParam().args);
    config.programBudget = 100'000;
    ChipOnLine chip(config);
    const uint32_t at = 0x20004000;
    chip.loadAndStart(at, runawayProgram(at));
    chip.now += 3s;
    EXPECT_EQ(hex(chip.send("\x7F")), GetParam().laterSync);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunawayProgram,
    testing::Values(RunawayCase{"NeverReadsTheLineAgain", {"--chip", "0x413"}, ""},
                    RunawayCase{"UntilAHardwareWatchdogResetsTheChip", {"--chip", "0x413", "--hw-watchdog", "50"}, "79"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
