// The flasher (chipcode/flasher.c) on the simulated chip of each flash controller style:
// frames program flash once each, whatever order and how often they come; the
// controller's errors stop the work; the line's rate moves only when confirmed; a chip
// whose host went quiet resets itself into its bootloader.
#include "ChipOnLine.h"
#include "ChipCrc.h"
#include "Flasher.h"
#include "FlasherFrames.h"
#include "LittleEndian.h"

#include <gtest/gtest.h>

#include <span>

namespace {

using namespace ChipOnLineHelpers;
using FlasherFrames::Answer;
using FlasherFrames::Frame;
using FlasherFrames::Kind;
using FlasherFrames::Status;

constexpr uint32_t flashStart = 0x08000000;

struct FamilyCase {
    const char* name;
    const char* chip;
    uint32_t page;       // the second page or sector: its address
    uint32_t pageNumber; // and its number
};

void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.name; }

std::vector<Answer> answersIn(const std::string& bytes)
{
    std::vector<Answer> answers;
    for (size_t at = 0; at + FlasherFrames::answerLength <= bytes.size(); at += FlasherFrames::answerLength) {
        const auto answer = FlasherFrames::readAnswer(std::string_view(bytes).substr(at, FlasherFrames::answerLength));
        EXPECT_TRUE(answer.has_value()) << "a damaged answer";
        if (answer)
            answers.push_back(*answer);
    }
    EXPECT_EQ(bytes.size() % FlasherFrames::answerLength, 0u);
    return answers;
}

std::string pattern(size_t n, unsigned seed)
{
    std::string bytes;
    for (size_t i = 0; i < n; ++i)
        bytes += static_cast<char>((i * 29 + seed) ^ (i >> 7));
    return bytes;
}

class FlasherOnChip : public testing::TestWithParam<FamilyCase> {
protected:
    void SetUp() override
    {
        const auto loaded = flasherFor(*Devices::findDevice(config.productId), FlasherSetting{115200, 4000});
        ASSERT_TRUE(std::holds_alternative<FlasherLoad>(loaded)) << std::get<std::string>(loaded);
        load = std::get<FlasherLoad>(loaded);
        chip.loadAndStart(load.address, load.bytes);
    }
    std::vector<Answer> send(const Frame& frame) { return answersIn(chip.send(FlasherFrames::encode(frame))); }
    std::string flash(uint32_t address, size_t n) { return *chip.target.memory().read(address, static_cast<uint32_t>(n)); }

    TargetConfig config = shaped({"--chip", GetParam().chip, "--baud", "115200"});
    ChipOnLine chip{config};
    FlasherLoad load;
};

TEST_P(FlasherOnChip, ProgramsEachFrameOnceInOrderAndAnswersTheCrc)
{
    const uint32_t page = GetParam().page;
    const std::string first = pattern(1024, 1), second = pattern(1024, 2);
    ASSERT_EQ(send(Frame{Kind::Erase, 0, page, 0, GetParam().pageNumber, {}}).size(), 1u);

    // Frame 2 before frame 1: refused, with the sequence the flasher waits for.
    auto answers = send(Frame{Kind::Data, 2, page + 1024, 1024, 0, second});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, Status::Early);
    EXPECT_EQ(answers[0].value, 1u);
    answers = send(Frame{Kind::Data, 1, page, 1024, 0, first});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, Status::Ok);
    // Frame 1 once more (a datagram link repeats): not written again, which over
    // programmed flash would be an error.
    answers = send(Frame{Kind::Data, 1, page, 1024, 0, pattern(1024, 9)});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, Status::Duplicate);
    answers = send(Frame{Kind::Data, 2, page + 1024, 1024, 0, second});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, Status::Ok);
    EXPECT_EQ(flash(page, 2048), first + second);

    const std::string both = first + second;
    const uint32_t expected = chipCrc32(std::span(reinterpret_cast<const uint8_t*>(both.data()), both.size()));
    answers = send(Frame{Kind::Crc, 0x8001, page, 0, 2048, littleEndianBytes(chipCrcInitial)});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].value, expected);

    // Its last request: the chip starts again in its bootloader.
    EXPECT_EQ(send(Frame{Kind::Reset, 0x8002, 0, 0, 0, {}}).size(), 1u);
    EXPECT_EQ(hex(chip.send("\x7F")), "79");
}

TEST_P(FlasherOnChip, DecodesLz4BlocksWhoseMatchesReachIntoFlash)
{
    const uint32_t page = GetParam().page;
    send(Frame{Kind::Erase, 0, page, 0, GetParam().pageNumber, {}});
    const std::string first = pattern(512, 3);
    send(Frame{Kind::Data, 1, page, 512, 0, first});
    // Literals "AB", then 8 bytes from 512 back (the first frame's start), then literals.
    std::string block{char(0x24), 'A', 'B', char(0x00), char(0x02)};
    block += char(0x60);
    block += "xyzuvw";
    const auto answers = send(Frame{Kind::Compressed, 2, page + 512, 16, 512, block});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, Status::Ok);
    EXPECT_EQ(flash(page + 512, 16), "AB" + first.substr(2, 8) + "xyzuvw");
}

TEST_P(FlasherOnChip, AControllerErrorStopsTheWorkAndSaysWhere)
{
    const uint32_t page = GetParam().page;
    // Flash not erased: the controller refuses, or the bytes do not read back.
    ASSERT_TRUE(chip.target.memory().write(page, std::string(8, '\x00')));
    const auto answers = send(Frame{Kind::Data, 0, page, 8, 0, pattern(8, 4)});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, Status::FlashError);
    EXPECT_EQ(answers[0].value & ~7u, page);
    // Nothing after it is done.
    const auto later = send(Frame{Kind::Erase, 1, page, 0, GetParam().pageNumber, {}});
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].status, Status::FlashError);
    EXPECT_EQ(flash(page, 8), std::string(8, '\x00'));
}

TEST_P(FlasherOnChip, MovesTheLineOnlyWhenTheNewRateIsConfirmed)
{
    auto answers = send(Frame{Kind::Rate, 0x8001, 0, 0, 921600, {}});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, Status::Ok);
    ASSERT_TRUE(chip.lineRate.has_value());
    EXPECT_NEAR(double(*chip.lineRate), 921600.0, 921600 * 0.02);
    // No confirmation within half a second: the old rate is back.
    chip.now += 800ms;
    chip.send(FlasherFrames::encode(Frame{Kind::Query, 0x8002, 0, 0, 0, {}}));
    EXPECT_NEAR(double(*chip.lineRate), 115200.0, 115200 * 0.02);

    send(Frame{Kind::Rate, 0x8003, 0, 0, 921600, {}});
    answers = send(Frame{Kind::RateHolds, 0x8004, 0, 0, 0, {}});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, Status::Ok);
    chip.now += 800ms;
    send(Frame{Kind::Query, 0x8005, 0, 0, 0, {}});
    EXPECT_NEAR(double(*chip.lineRate), 921600.0, 921600 * 0.02);
    // A rate no divider of its clock makes within 2 %: refused, the line as it was.
    answers = send(Frame{Kind::Rate, 0x8006, 0, 0, 12'000'000, {}});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, Status::Refused);
}

TEST_P(FlasherOnChip, AChipWhoseHostWentQuietResetsIntoItsBootloader)
{
    send(Frame{Kind::Query, 0x8001, 0, 0, 0, {}});
    chip.now += 1s;
    EXPECT_EQ(send(Frame{Kind::Query, 0x8002, 0, 0, 0, {}}).size(), 1u) << "a second is no silence";
    chip.now += 5s;
    EXPECT_EQ(hex(chip.send("\x7F")), "79");
}

INSTANTIATE_TEST_SUITE_P(Families, FlasherOnChip,
                         testing::Values(FamilyCase{"F103", "0x410", flashStart + 0x400, 1},
                                         FamilyCase{"F405", "0x413", flashStart + 0x4000, 1},
                                         FamilyCase{"G071", "0x460", flashStart + 0x800, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
