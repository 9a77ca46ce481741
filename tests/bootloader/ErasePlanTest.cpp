// Erase plans for images on chips of each kind of flash: 1 KB pages with ERASE 0x43,
// 2 KB pages, sectors of varying size, and 128-byte pages without mass erase.
#include "BootFrames.h"
#include "ErasePlan.h"

#include <gtest/gtest.h>

namespace {

Chip chip(uint16_t productId)
{
    const Devices::DeviceInfo* info = Devices::findDevice(productId);
    return info ? chipFor(*info, 0) : Chip{};
}

FirmwareImage image(std::vector<std::pair<uint32_t, size_t>> segments)
{
    FirmwareImage result;
    for (const auto& [address, size] : segments)
        result.segments.push_back({address, std::string(size, '\x5A')});
    return result;
}

struct PlanCase {
    const char* name;
    uint16_t productId;
    Opcode command;
    std::vector<std::pair<uint32_t, size_t>> segments;
    std::vector<std::vector<uint16_t>> lists; // the pages of each erase step
    const char* refusal;                      // a piece of the reason, or empty
    friend void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }
};

class ImageErase : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ImageErase, ErasesExactlyThePagesTheImageTouches)
{
    const PlanCase& c = GetParam();
    const Chip target = chip(c.productId);
    ASSERT_NE(target.info, nullptr);
    const ErasePlan plan = planImageErase(target, image(c.segments), c.command);
    if (*c.refusal) {
        EXPECT_NE(plan.refusal.find(c.refusal), std::string::npos) << plan.refusal;
        EXPECT_TRUE(plan.steps.empty());
        return;
    }
    EXPECT_EQ(plan.refusal, "");
    std::vector<std::vector<uint16_t>> lists;
    for (const EraseStep& step : plan.steps) {
        lists.push_back(step.pages);
        EXPECT_EQ(step.frame, c.command == Opcode::Erase ? BootFrames::pageList43(step.pages)
                                                   : BootFrames::pageList44(step.pages));
    }
    EXPECT_EQ(lists, c.lists);
}

constexpr uint32_t base = 0x08000000;

INSTANTIATE_TEST_SUITE_P(
    Chips, ImageErase,
    ::testing::Values(
        // STM32F10x medium-density: 128 pages of 1 KB.
        PlanCase{"F1AtTheStart", 0x410, Opcode::Erase, {{base, 3000}}, {{0, 1, 2}}, ""},
        PlanCase{"F1InTheMiddle", 0x410, Opcode::Erase, {{base + 0x10400, 1024}}, {{65}}, ""},
        PlanCase{"F1Segments", 0x410, Opcode::Erase, {{base, 100}, {base + 0x3FF0, 32}}, {{0, 15, 16}}, ""},
        PlanCase{"F1TooLarge", 0x410, Opcode::Erase, {{base, 129 * 1024}}, {}, "outside the 128 KB flash"},
        // STM32G07x: 64 pages of 2 KB.
        PlanCase{"G0AtTheStart", 0x460, Opcode::ExtendedErase, {{base, 5000}}, {{0, 1, 2}}, ""},
        PlanCase{"G0InTheMiddle", 0x460, Opcode::ExtendedErase, {{base + 0x10000, 2048}}, {{32}}, ""},
        PlanCase{"G0Segments", 0x460, Opcode::ExtendedErase, {{base + 0x800, 4}, {base + 0x1F800, 8}}, {{1, 63}}, ""},
        PlanCase{"G0TooLarge", 0x460, Opcode::ExtendedErase, {{base, 16}, {base + 0x20000, 4}}, {}, "0x08020000"},
        // STM32F405: sectors of 16, 16, 16, 16, 64 and seven of 128 KB.
        PlanCase{"F4AtTheStart", 0x413, Opcode::ExtendedErase, {{base, 20 * 1024}}, {{0, 1}}, ""},
        PlanCase{"F4InTheMiddle", 0x413, Opcode::ExtendedErase, {{base + 0x20000, 100}}, {{5}}, ""},
        PlanCase{"F4Segments", 0x413, Opcode::ExtendedErase, {{base + 0xFFF0, 32}, {base + 0xE0000, 4}}, {{3, 4, 11}},
                 ""},
        PlanCase{"F4TooLarge", 0x413, Opcode::ExtendedErase, {{base, 1024 * 1024 + 4}}, {}, "1024 KB flash"},
        // STM32L05x: 512 pages of 128 bytes.
        PlanCase{"L0AtTheStart", 0x417, Opcode::ExtendedErase, {{base, 300}}, {{0, 1, 2}}, ""},
        PlanCase{"L0InTheMiddle", 0x417, Opcode::ExtendedErase, {{base + 0x8000, 128}}, {{256}}, ""},
        PlanCase{"L0Segments", 0x417, Opcode::ExtendedErase, {{base + 0x70, 32}, {base + 0xFF80, 128}}, {{0, 1, 511}}, ""},
        PlanCase{"L0TooLarge", 0x417, Opcode::ExtendedErase, {{base + 0xFFFC, 8}}, {}, "outside"},
        // 0x43 names a page in one byte.
        PlanCase{"PageBeyond43", 0x417, Opcode::Erase, {{base + 0x8000, 4}}, {}, "cannot be named"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageEraseLists, SplitWhereTheBootloaderWants)
{
    // 256 pages of 2 KB: ERASE 0x43 names at most 255 in one list.
    const ErasePlan plan = planImageErase(chip(0x414), image({{base, 512 * 1024}}), Opcode::Erase);
    ASSERT_EQ(plan.steps.size(), 2u);
    EXPECT_EQ(plan.steps[0].pages.size(), 255u);
    EXPECT_EQ(plan.steps[1].pages, std::vector<uint16_t>{255});
    // The same on a chip of 0x44: 512 pages in lists of 256.
    const ErasePlan extended = planImageErase(chip(0x417), image({{base, 64 * 1024}}), Opcode::ExtendedErase);
    ASSERT_EQ(extended.steps.size(), 2u);
    EXPECT_EQ(extended.steps[1].pages.front(), 256);
    EXPECT_EQ(extended.steps[1].frame.size(), 2u + 2 * 256 + 1);
}

TEST(ImageEraseLists, FramesAndTimesAreTheChips)
{
    const ErasePlan f1 = planImageErase(chip(0x410), image({{base, 3000}}), Opcode::Erase);
    ASSERT_EQ(f1.steps.size(), 1u);
    EXPECT_EQ(f1.steps[0].frame, std::string("\x02\x00\x01\x02\x01", 5));
    EXPECT_EQ(f1.steps[0].longest, std::chrono::milliseconds(120)); // 3 pages of at most 40 ms
    const ErasePlan f4 = planImageErase(chip(0x413), image({{base, 20 * 1024}}), Opcode::ExtendedErase);
    ASSERT_EQ(f4.steps.size(), 1u);
    EXPECT_EQ(f4.steps[0].frame, std::string("\x00\x01\x00\x00\x00\x01\x00", 7));
    EXPECT_EQ(f4.steps[0].longest, std::chrono::milliseconds(1000)); // 2 sectors of at most 0.5 s
}

struct FullCase {
    const char* name;
    uint16_t productId;
    Opcode command;
    std::string firstFrame;
    size_t steps;
    std::chrono::milliseconds longest; // of the first step
    friend void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }
};

class FullErase : public ::testing::TestWithParam<FullCase> {};

TEST_P(FullErase, UsesMassEraseWhereTheChipHasIt)
{
    const ErasePlan plan = planFullErase(chip(GetParam().productId), GetParam().command);
    EXPECT_EQ(plan.refusal, "");
    ASSERT_EQ(plan.steps.size(), GetParam().steps);
    EXPECT_EQ(plan.steps[0].frame.substr(0, GetParam().firstFrame.size()), GetParam().firstFrame);
    EXPECT_EQ(plan.steps[0].longest, GetParam().longest);
}

INSTANTIATE_TEST_SUITE_P(
    Chips, FullErase,
    ::testing::Values(FullCase{"F1Global", 0x410, Opcode::Erase, std::string("\xFF\x00", 2), 1, std::chrono::milliseconds(40)},
                      FullCase{"F4Mass", 0x413, Opcode::ExtendedErase, std::string("\xFF\xFF\x00", 3), 1,
                               std::chrono::milliseconds(17100)},
                      // No mass erase: 512 pages in two lists, 256 pages of at most 3.94 ms each.
                      FullCase{"L0EveryPage", 0x417, Opcode::ExtendedErase, std::string("\x00\xFF\x00\x00", 4), 2,
                               std::chrono::milliseconds(1009)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FullErase, FollowsTheFlashTheChipReports)
{
    const Devices::DeviceInfo* l0 = Devices::findDevice(0x417);
    ASSERT_NE(l0, nullptr);
    // A 32 KB part of the 64 KB id: 256 pages, one list.
    const ErasePlan plan = planFullErase(chipFor(*l0, 32), Opcode::ExtendedErase);
    ASSERT_EQ(plan.steps.size(), 1u);
    EXPECT_EQ(plan.steps[0].pages.back(), 255);
    // A size the id does not come in counts as unread.
    EXPECT_EQ(chipFor(*l0, 4096).flashKb(), 64u);
    const Devices::DeviceInfo* f4 = Devices::findDevice(0x413);
    ASSERT_NE(f4, nullptr);
    EXPECT_EQ(chipFor(*f4, 20).flashKb(), 1024u) << "20 KB ends inside a sector";
    EXPECT_EQ(chipFor(*f4, 512).flashKb(), 512u);
    // This id's register holds a code: 0 for 384 KB, 1 for 256 KB.
    const Devices::DeviceInfo* l1 = Devices::findDevice(0x436);
    ASSERT_NE(l1, nullptr);
    EXPECT_EQ(chipFor(*l1, 0).flashKb(), 384u);
    EXPECT_EQ(chipFor(*l1, 1).flashKb(), 256u);
}

} // namespace
