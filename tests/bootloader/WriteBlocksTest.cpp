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

} // namespace
