// A serial number's bytes in each format, the numbers a format cannot hold, and the
// bytes that hold no number.
#include "SerialNumberFormat.h"

#include <gtest/gtest.h>

namespace {

struct BytesCase {
    const char* format;
    uint64_t number;
    std::optional<std::string> bytes; // nothing: does not fit
};

TEST(SerialNumberFormat, WritesAndReadsBackEachNumberThatFits)
{
    const BytesCase cases[] = {
        {"u32le", 1000, std::string("\xE8\x03\x00\x00", 4)},
        {"u32le", 0xFFFFFFFF, std::string("\xFF\xFF\xFF\xFF", 4)},
        {"u32le", 0x100000000, std::nullopt},
        {"ascii:6", 1000, "001000"},
        {"ascii:3", 999, "999"},
        {"ascii:3", 1000, std::nullopt},
        {"ascii:20", 18446744073709551615u, "18446744073709551615"},
    };
    for (const BytesCase& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.number));
        const auto format = SerialNumberFormat::parse(c.format);
        ASSERT_TRUE(format);
        EXPECT_EQ(format->name(), c.format);
        EXPECT_EQ(format->bytesOf(c.number), c.bytes);
        if (c.bytes) {
            EXPECT_EQ(format->size(), c.bytes->size());
            EXPECT_EQ(format->numberIn(*c.bytes), c.number);
        }
    }
}

TEST(SerialNumberFormat, BytesThatHoldNoNumberReadAsNone)
{
    const auto ascii = SerialNumberFormat::parse("ascii:20");
    ASSERT_TRUE(ascii);
    EXPECT_EQ(ascii->numberIn("18446744073709551616"), std::nullopt) << "past 64 bits";
    EXPECT_EQ(ascii->numberIn(std::string(20, '\xFF')), std::nullopt) << "erased flash";
    EXPECT_EQ(ascii->numberIn("123"), std::nullopt) << "too few bytes";
    for (const char* text : {"", "u32", "ascii:", "ascii:0", "ascii:21", "ascii:-1", "ascii:1x", "U32LE"})
        EXPECT_FALSE(SerialNumberFormat::parse(text)) << text;
}

} // namespace
