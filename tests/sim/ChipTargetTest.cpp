// The simulated chip as the device table shapes it: sector layouts, datasheet
// erase times, bootloaders without mass erase, the flash size register, and a
// flash cell that takes the wrong value.
#include "HexBytes.h"
#include "Options.h"
#include "Target.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

TargetConfig shaped(std::vector<std::string> args)
{
    args.insert(args.begin(), "serial");
    const CommandLine line = parseCommandLine(args);
    EXPECT_EQ(line.outcome, CommandLine::Outcome::Run) << line.error;
    return line.options.target;
}

struct ShapeCase {
    const char* name;
    std::vector<std::string> args;
    uint32_t flashSize;
    size_t sectors; // 0: uniform pages
    uint8_t eraseCommand;
    bool massErase;
    std::chrono::microseconds firstSectorTime;
    friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
};

class ChipShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(ChipShape, ComesFromTheDeviceTableUnlessTheCommandLineSaysOtherwise)
{
    const ShapeCase& c = GetParam();
    const TargetConfig t = shaped(c.args);
    EXPECT_EQ(t.flashSize, c.flashSize);
    EXPECT_EQ(t.sectors.size(), c.sectors);
    EXPECT_EQ(t.eraseCommand, c.eraseCommand);
    EXPECT_EQ(t.massErase, c.massErase);
    if (!t.sectors.empty()) {
        EXPECT_EQ(t.sectors.front().eraseTime, c.firstSectorTime);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChipShape,
    testing::Values(ShapeCase{"DefaultIsAnF407xE", {}, 512 * 1024, 8, 0x44, true, 250ms},
                    ShapeCase{"WholeFlashOfTheId", {"--flash-kb", "1024"}, 1024 * 1024, 12, 0x44, true, 250ms},
                    ShapeCase{"F1OffersPlainErase", {"--chip", "0x410"}, 128 * 1024, 128, 0x43, true, 20ms},
                    ShapeCase{"L0HasNoMassErase", {"--chip", "0x417"}, 64 * 1024, 512, 0x44, false, 3200us},
                    ShapeCase{"EraseTimeGiven", {"--page-erase-ms", "3"}, 512 * 1024, 8, 0x44, true, 3ms},
                    ShapeCase{"UniformPagesGiven", {"--chip", "0x410", "--page-size", "2048"}, 128 * 1024, 0, 0x43,
                              true, 0ms},
                    ShapeCase{"UnknownChip", {"--chip", "0xFFF"}, 512 * 1024, 0, 0x44, true, 0ms}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChipShapeRefuses, AFlashSizeThatEndsInsideASector)
{
    const CommandLine line = parseCommandLine({"serial", "--chip", "0x413", "--flash-kb", "20"});
    ASSERT_EQ(line.outcome, CommandLine::Outcome::Error);
    EXPECT_NE(line.error.find("--flash-kb"), std::string::npos) << line.error;
}

std::string feedAll(Target& target, const std::string& data)
{
    std::string answered;
    for (const char c : data)
        answered += target.feed(static_cast<uint8_t>(c)).bytes;
    return answered;
}

std::string list44(uint32_t first, uint32_t count)
{
    std::string frame{static_cast<char>((count - 1) >> 8), static_cast<char>((count - 1) & 0xFF)};
    for (uint32_t p = first; p < first + count; ++p) {
        frame += static_cast<char>(p >> 8);
        frame += static_cast<char>(p & 0xFF);
    }
    char sum = 0;
    for (const char c : frame)
        sum ^= c;
    return frame + sum;
}

struct EraseCase {
    const char* name;
    std::vector<std::string> args;
    std::string frame; // after the erase command
    std::vector<std::pair<uint32_t, uint32_t>> erased; // offset, size
    uint8_t answer;
    std::chrono::microseconds work;
    friend void PrintTo(const EraseCase& c, std::ostream* os) { *os << c.name; }
};

class ChipErase : public testing::TestWithParam<EraseCase> {};

TEST_P(ChipErase, ErasesWhatTheChipWouldInItsTime)
{
    const EraseCase& c = GetParam();
    const TargetConfig config = shaped(c.args);
    Target target(config, FaultPlan{});
    auto& flash = target.memory().flash();
    std::fill(flash.begin(), flash.end(), 0x5A);
    feedAll(target, bytes("7F") + std::string{char(config.eraseCommand), char(config.eraseCommand ^ 0xFF)});
    feedAll(target, c.frame.substr(0, c.frame.size() - 1));
    const Answer last = target.feed(static_cast<uint8_t>(c.frame.back()));
    EXPECT_EQ(hex(last.bytes), hex(std::string(1, char(c.answer))));
    EXPECT_EQ(last.work, c.work);
    std::vector<uint8_t> expected(flash.size(), 0x5A);
    for (const auto& [offset, size] : c.erased)
        std::fill_n(expected.begin() + offset, size, config.erasedByte);
    const auto differ = std::mismatch(flash.begin(), flash.end(), expected.begin());
    EXPECT_TRUE(differ.first == flash.end()) << "differs at offset 0x" << std::hex << (differ.first - flash.begin());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChipErase,
    testing::Values(
        EraseCase{"F4SectorFourIs64KiB", {}, list44(4, 1), {{0x10000, 0x10000}}, 0x79, 550ms},
        EraseCase{"F4MassEraseTakesItsSectorsTime", {"--flash-kb", "1024"}, bytes("FF FF 00"), {{0, 1024 * 1024}}, 0x79,
                  8550ms},
        EraseCase{"F1GlobalEraseTakesOnePagesTime", {"--chip", "0x410"}, bytes("FF 00"), {{0, 128 * 1024}}, 0x79, 20ms},
        EraseCase{"L0PagesAre128Bytes", {"--chip", "0x417"}, list44(5, 2), {{5 * 128, 256}}, 0x79, 6400us},
        EraseCase{"L0RefusesMassErase", {"--chip", "0x417"}, bytes("FF FF 00"), {}, 0x1F, 0us},
        EraseCase{"L0RefusesBankErase", {"--chip", "0x417"}, bytes("FF FE 01"), {}, 0x1F, 0us},
        EraseCase{"ListLongerThanTheBootloaderTakes", {"--chip", "0x417"}, list44(0, 257), {}, 0x1F, 0us}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChipTarget, FlashSizeRegisterTellsThePartsSize)
{
    Target target(shaped({"--flash-kb", "256"}), FaultPlan{});
    // READ MEMORY of two bytes at 0x1FFF7A22: 256 KB, low byte first.
    EXPECT_EQ(hex(feedAll(target, bytes("7F 11 EE 1F FF 7A 22 B8 01 FE"))), "79 79 79 79 00 01");
    EXPECT_FALSE(target.memory().write(0x1FFF7A22, bytes("00 00"))) << "the register is read-only";
}

// The unique id's words, low byte first, where the chip's reference manual puts them: in
// a row on an F4, the third word 0x14 past the first on an L1. READ MEMORY of the bytes
// between an L1's second and third word is refused, as the model holds nothing there.
TEST(ChipTarget, UniqueIdReadsAtTheChipsOwnWords)
{
    TargetConfig f4 = shaped({"--chip", "0x413"});
    f4.uniqueId = {0x04030201, 0x08070605, 0x0C0B0A09};
    Target f4Target(f4, FaultPlan{});
    EXPECT_EQ(hex(*f4Target.memory().read(0x1FFF7A10, 12)), "01 02 03 04 05 06 07 08 09 0A 0B 0C");
    EXPECT_FALSE(f4Target.memory().write(0x1FFF7A10, bytes("00 00 00 00"))) << "the id is read-only";

    TargetConfig l1 = shaped({"--chip", "0x427"});
    l1.uniqueId = {0x04030201, 0x08070605, 0x0C0B0A09};
    Target l1Target(l1, FaultPlan{});
    EXPECT_EQ(hex(*l1Target.memory().read(0x1FF800D0, 8)), "01 02 03 04 05 06 07 08");
    EXPECT_EQ(hex(*l1Target.memory().read(0x1FF800E4, 4)), "09 0A 0B 0C");
    EXPECT_FALSE(l1Target.memory().read(0x1FF800D0, 12));
    // Through the bootloader: READ MEMORY of four bytes at 0x1FF800E4.
    EXPECT_EQ(hex(feedAll(l1Target, bytes("7F 11 EE 1F F8 00 E4 03 03 FC"))), "79 79 79 79 09 0A 0B 0C");
}

TEST(ChipTarget, CorruptFaultStoresOneByteWrong)
{
    FaultPlan faults;
    ASSERT_EQ(faults.add("corrupt:0x08000001"), std::nullopt);
    Target target(TargetConfig{}, faults);
    EXPECT_EQ(hex(feedAll(target, bytes("7F 31 CE 08 00 00 00 08 03 11 22 33 44 47"))), "79 79 79 79");
    EXPECT_EQ(hex(*target.memory().read(0x08000000, 4)), "11 23 33 44");
}

} // namespace
