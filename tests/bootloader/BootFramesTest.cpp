#include "BootFrames.h"

#include <gtest/gtest.h>

namespace {

auto never = [] { return false; };

unsigned char xorOf(const std::string& bytes)
{
    unsigned char sum = 0;
    for (char c : bytes)
        sum ^= static_cast<unsigned char>(c);
    return sum;
}

TEST(BootFrames, CommandAndAddressFrames)
{
    EXPECT_EQ(BootFrames::command(0x44), "\x44\xBB");
    EXPECT_EQ(BootFrames::command(0x00), std::string("\x00\xFF", 2));
    EXPECT_EQ(BootFrames::address(0x08000000), std::string("\x08\x00\x00\x00\x08", 5));
    EXPECT_EQ(BootFrames::address(0x20001234), std::string("\x20\x00\x12\x34\x06", 5));
}

TEST(BootFrames, EraseListsCoverTheirPagesAndCheckOut)
{
    const std::string list43 = BootFrames::eraseList43(never);
    ASSERT_EQ(list43.size(), 257u);
    EXPECT_EQ(static_cast<unsigned char>(list43[0]), 0xFE);
    EXPECT_EQ(static_cast<unsigned char>(list43[255]), 0xFE);
    EXPECT_EQ(static_cast<unsigned char>(list43.back()), 0x01);
    EXPECT_EQ(xorOf(list43), 0);

    const std::string list44 = BootFrames::eraseList44(never);
    ASSERT_EQ(list44.size(), 517u);
    EXPECT_EQ(list44.substr(0, 2), std::string("\x01\x00", 2));
    EXPECT_EQ(list44.substr(514, 2), std::string("\x01\x00", 2)); // page 256, high byte first
    EXPECT_EQ(static_cast<unsigned char>(list44.back()), 0x00);
    EXPECT_EQ(xorOf(list44), 0);
}

TEST(BootFrames, EraseListIsAbandonedOnStop)
{
    int asked = 0;
    EXPECT_TRUE(BootFrames::eraseList44([&] { return ++asked == 3; }).empty());
    EXPECT_EQ(asked, 3);
}

TEST(BootFrames, ReplyTextShowsEveryAckByteAsAck)
{
    EXPECT_EQ(BootFrames::replyText(std::string("\x79\x01\x04\x13\x79", 5)), "[ACK] 01 04 13 [ACK] ");
    EXPECT_EQ(BootFrames::replyText(std::string("\x79\x31\x79\x00\x79", 5)), "[ACK] 31 [ACK] 00 [ACK] ");
    EXPECT_EQ(BootFrames::replyText(std::string("\x1F\xab", 2)), "1F AB ");
}

} // namespace
