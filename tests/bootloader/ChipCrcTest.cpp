#include "ChipCrc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Expected values from a bitwise MPEG-2 CRC fed the words most significant byte first,
// as the chip's CRC unit takes them; 0xC704DD7B for one zero word is the value the
// reference manuals' CRC examples give.
TEST(ChipCrc, MatchesTheChipsUnitOverLittleEndianWords)
{
    EXPECT_EQ(chipCrc32(bytesOf("43218765")), 0x49E3C2FBu);
    EXPECT_EQ(chipCrc32(std::vector<uint8_t>(4, 0)), 0xC704DD7Bu);
    EXPECT_EQ(chipCrc32(std::vector<uint8_t>(1024, 0xFF)), 0xD000A3E2u);
    EXPECT_EQ(chipCrc32({}), 0xFFFFFFFFu);
}

} // namespace
