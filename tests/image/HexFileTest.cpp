// The Intel HEX reader and the image it builds.
#include "HexFile.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

constexpr uint32_t flashStart = 0x08000000;

// One record with its checksum, so fixtures name what they hold.
std::string rec(unsigned type, unsigned address, const std::string& data)
{
    const unsigned char head[] = {static_cast<unsigned char>(data.size()), static_cast<unsigned char>(address >> 8),
                                  static_cast<unsigned char>(address), static_cast<unsigned char>(type)};
    unsigned sum = 0;
    char text[8];
    std::string line = ":";
    for (unsigned char b : head) {
        std::snprintf(text, sizeof text, "%02X", b);
        line += text;
        sum += b;
    }
    for (unsigned char b : data) {
        std::snprintf(text, sizeof text, "%02X", b);
        line += text;
        sum += b;
    }
    std::snprintf(text, sizeof text, "%02X", (0x100 - sum % 0x100) % 0x100);
    return line + text + "\n";
}

const std::string base0800 = rec(4, 0, std::string("\x08\x00", 2));
const std::string eof = ":00000001FF\n";

using Segments = std::vector<std::pair<uint32_t, std::string>>;

Segments segmentsOf(const ImageLoad& load)
{
    Segments out;
    for (const auto& s : load.image.segments)
        out.emplace_back(s.address, s.bytes);
    return out;
}

struct GoodCase {
    const char* name;
    std::string text;
    uint32_t lowest;
    Segments segments;
    friend void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }
};

class HexAccepted : public ::testing::TestWithParam<GoodCase> {};

TEST_P(HexAccepted, PlacesDataAtItsAddresses)
{
    const ImageLoad load = HexFile::parseHexText(GetParam().text, GetParam().lowest);
    ASSERT_TRUE(load.ok) << load.error;
    EXPECT_EQ(segmentsOf(load), GetParam().segments);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HexAccepted,
    ::testing::Values(
        GoodCase{"InOrder", base0800 + rec(0, 0, "ABCD") + rec(0, 4, "EFGH") + eof, flashStart,
                 {{0x08000000, "ABCDEFGH"}}},
        GoodCase{"OutOfOrder", base0800 + rec(0, 4, "EFGH") + rec(0, 0, "ABCD") + eof, flashStart,
                 {{0x08000000, "ABCDEFGH"}}},
        GoodCase{"Gap", base0800 + rec(0, 0, "ABCD") + rec(0, 0x100, "WXYZ") + eof, flashStart,
                 {{0x08000000, "ABCD"}, {0x08000100, "WXYZ"}}},
        GoodCase{"OtherLinearBase", rec(4, 0, std::string("\x08\x01", 2)) + rec(0, 0, "ABCD") + eof, flashStart,
                 {{0x08010000, "ABCD"}}},
        GoodCase{"SegmentBase", rec(2, 0, std::string("\x10\x00", 2)) + rec(0, 0x10, "ABCD") + eof, 0,
                 {{0x00010010, "ABCD"}}},
        GoodCase{"StartAddressesDoNotMoveData",
                 base0800 + rec(5, 0, std::string("\x08\x00\x01\x01", 4)) + rec(3, 0, std::string("\0\0\0\0", 4)) +
                     rec(0, 0, "ABCD") + eof,
                 flashStart, {{0x08000000, "ABCD"}}},
        GoodCase{"SameDataTwice", base0800 + rec(0, 0, "ABCD") + rec(0, 2, "CD") + eof, flashStart,
                 {{0x08000000, "ABCD"}}},
        GoodCase{"BlankLinesCrLfAndTrailingBlankLines",
                 "\r\n" + base0800 + "   \r\n" + rec(0, 0, "ABCD") + "\r\n" + eof + " \t\r\n\n",
                 flashStart, {{0x08000000, "ABCD"}}},
        GoodCase{"LowerCaseDigits", ":020000040800f2\n:0400000001020304f2\n:00000001ff", flashStart,
                 {{0x08000000, std::string("\x01\x02\x03\x04", 4)}}},
        GoodCase{"OddLengthsArePaddedToWords", base0800 + rec(0, 2, "AB") + rec(0, 0x11, "C") + eof, flashStart,
                 {{0x08000000, "\xFF\xFF" "AB"}, {0x08000010, "\xFF" "C\xFF\xFF"}}},
        GoodCase{"PaddingJoinsNeighbours", base0800 + rec(0, 0, "ABC") + rec(0, 5, "D") + eof, flashStart,
                 {{0x08000000, "ABC\xFF\xFF" "D\xFF\xFF"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    std::string text;
    std::string error;
    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

class HexRefused : public ::testing::TestWithParam<BadCase> {};

TEST_P(HexRefused, NamesTheLineAndTheReason)
{
    const ImageLoad load = HexFile::parseHexText(GetParam().text, flashStart);
    EXPECT_FALSE(load.ok);
    EXPECT_EQ(load.error, GetParam().error);
    EXPECT_TRUE(load.image.segments.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, HexRefused,
    ::testing::Values(
        BadCase{"Checksum", base0800 + ":0400000001020304F3\n" + eof, "line 2: checksum wrong"},
        BadCase{"BadDigit", base0800 + ":04000000010G0304F2\n" + eof, "line 2: bad hex digit"},
        BadCase{"ShortLine", base0800 + ":04000000010203\n" + eof, "line 2: line too short"},
        BadCase{"UnknownType", base0800 + rec(6, 0, "") + eof, "line 2: unknown record type 06"},
        BadCase{"NoColon", base0800 + "0400000001020304F2\n" + eof, "line 2: does not start with ':'"},
        BadCase{"ExtraCharacters", base0800 + ":0400000001020304F2AA\n" + eof,
                "line 2: unexpected characters after the checksum"},
        BadCase{"WrongAddressRecordLength", rec(4, 0, "\x08") + eof,
                "line 1: record type 04 needs 2 data bytes, not 1"},
        BadCase{"NoEnd", base0800 + rec(0, 0, "ABCD"), "no end-of-file record"},
        BadCase{"TwoFilesJoined", base0800 + rec(0, 0, "ABCD") + eof + "\r\n" + base0800 + rec(0, 0x10, "EFGH") + eof,
                "line 5: a record after the end-of-file record"},
        BadCase{"TextAfterTheEnd", base0800 + rec(0, 0, "ABCD") + eof + "\ngarbage after the end\n",
                "line 5: text after the end-of-file record"},
        BadCase{"NulPaddingAfterTheEnd", base0800 + rec(0, 0, "ABCD") + eof + std::string(16, '\0'),
                "line 4: text after the end-of-file record"},
        BadCase{"Overlap", base0800 + rec(0, 0, "ABCD") + rec(0, 2, "XY") + eof,
                "line 3: data at 0x08000002 overlaps earlier data with different bytes"},
        BadCase{"BelowStart", rec(0, 0, "ABCD") + eof,
                "line 1: data at 0x00000000 is below the start address 0x08000000"},
        BadCase{"NoData", eof, "the file holds no data"},
        BadCase{"Empty", "", "no end-of-file record"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HexLine, CodesOfTheRecordKinds)
{
    EXPECT_EQ(HexFile::parseHexLine(":00000001FF").code, 1);
    EXPECT_EQ(HexFile::parseHexLine(":0400000001020304F2").code, 0);
    EXPECT_EQ(HexFile::parseHexLine("x").code, -1);
    EXPECT_EQ(HexFile::parseHexLine(":00000006FA").code, -2);
    EXPECT_EQ(HexFile::parseHexLine(":0400000001020304F3").code, -3);
    EXPECT_EQ(HexFile::parseHexLine("").code, -4);
    EXPECT_EQ(HexFile::parseHexLine(":0400000001020304F2").data, std::string("\x01\x02\x03\x04", 4));
}

TEST(BinFile, IsOneSegmentAtTheStartAddress)
{
    const std::string path = tempPath("image.bin");
    std::ofstream(path, std::ios::binary) << std::string("\x01\x02\x03\x04\x05", 5);
    const ImageLoad load = loadBinFile(path, flashStart);
    ASSERT_TRUE(load.ok) << load.error;
    EXPECT_EQ(segmentsOf(load), (Segments{{flashStart, std::string("\x01\x02\x03\x04\x05\xFF\xFF\xFF", 8)}}));
    EXPECT_EQ(load.image.size(), 8u);

    const ImageLoad missing = loadBinFile(::testing::TempDir() + "/no_such_image.bin", flashStart);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("No such file"), std::string::npos) << missing.error;
}

} // namespace
