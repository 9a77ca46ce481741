// The WRITE MEMORY blocks of an image, with and without the blocks that hold only what
// erased flash reads.
#include "WriteBlocks.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint32_t> addressesOf(const std::vector<WriteBlock>& blocks)
{
    std::vector<uint32_t> addresses;
    for (const auto& b : blocks)
        addresses.push_back(b.address);
    return addresses;
}

TEST(WriteBlocks, BlankBlocksAreLeftOutOnlyWhenTheirPagesWereErased)
{
    FirmwareImage image;
    std::string first(256, '\x11');
    std::string blank(512, '\xFF');
    std::string almostBlank(256, '\xFF');
    almostBlank[200] = '\x00';
    image.segments.push_back({0x08000000, first + blank + almostBlank + std::string(8, '\x22')});
    image.segments.push_back({0x08010000, std::string(100, '\xFF')});

    const auto all = writeBlocks(image, std::nullopt);
    EXPECT_EQ(addressesOf(all), (std::vector<uint32_t>{0x08000000, 0x08000100, 0x08000200, 0x08000300, 0x08000400,
                                                       0x08010000}));
    EXPECT_EQ(all[4].bytes.size(), 8u);
    EXPECT_EQ(all[5].bytes.size(), 100u);

    const auto needed = writeBlocks(image, '\xFF');
    EXPECT_EQ(addressesOf(needed), (std::vector<uint32_t>{0x08000000, 0x08000300, 0x08000400}));
    EXPECT_EQ(needed[1].bytes, almostBlank);

    // Flash that erases to 0x00 needs every block of 0xFF.
    EXPECT_EQ(addressesOf(writeBlocks(image, '\x00')), addressesOf(all));
}

// A re-flash of what changed writes only inside the pages it erased: a block across a
// page boundary is cut there, never written into a page left as it was.
TEST(WriteBlocks, BlocksWithinPagesAreCutAtTheirEdges)
{
    FirmwareImage image;
    image.segments.push_back({0x08000380, std::string(0x200, '\x33')}); // 0x08000380 to 0x08000580
    const auto blocks = writeBlocks(image, std::nullopt);
    ASSERT_EQ(blocks.size(), 2u);
    const std::vector<Devices::Page> secondPage = {{0x08000400, 0x400, {}}};
    const auto kept = blocksWithin(blocks, secondPage);
    EXPECT_EQ(addressesOf(kept), (std::vector<uint32_t>{0x08000400, 0x08000480}));
    EXPECT_EQ(kept[0].bytes.size(), 0x80u);
    EXPECT_EQ(kept[0].bytes.data(), blocks[0].bytes.data() + 0x80) << "a view into the image, not a copy";
    EXPECT_EQ(kept[1].bytes.size(), 0x100u);
    EXPECT_TRUE(blocksWithin(blocks, {{0x08000800, 0x400, {}}}).empty());
}

TEST(WriteBlocks, JoinedRangesEndAtGapsAndAtSegmentEnds)
{
    FirmwareImage image;
    image.segments.push_back({0x08000000, std::string(256, '\x11') + std::string(256, '\xFF') +
                                              std::string(300, '\x22')});
    image.segments.push_back({0x08001000, std::string(64, '\x44')});
    const auto ranges = joinedRanges(writeBlocks(image, '\xFF'));
    ASSERT_EQ(addressesOf(ranges), (std::vector<uint32_t>{0x08000000, 0x08000200, 0x08001000}));
    EXPECT_EQ(ranges[0].bytes.size(), 256u);
    EXPECT_EQ(ranges[1].bytes, std::string(300, '\x22'));
    EXPECT_EQ(ranges[2].bytes.size(), 64u);
    EXPECT_EQ(joinedRanges(writeBlocks(image, std::nullopt)).size(), 2u) << "one range per segment";
}

} // namespace
