// Memory read back as Intel HEX reads in again as the same bytes at the same addresses.
#include "HexFile.h"
#include "HexWriter.h"

#include <gtest/gtest.h>

namespace {

struct RoundTripCase {
    const char* name;
    uint32_t address;
    size_t size;
    size_t addressRecords; // type 04
    friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }
};

class HexWriter : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(HexWriter, ReadsBackAsTheSameImage)
{
    std::string bytes(GetParam().size, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 13 + 7);
    const std::string text = HexFile::formatHexText(GetParam().address, bytes);
    size_t records04 = 0;
    for (size_t at = text.find(":02000004"); at != std::string::npos; at = text.find(":02000004", at + 1))
        ++records04;
    EXPECT_EQ(records04, GetParam().addressRecords);
    EXPECT_EQ(text.substr(text.size() - 13), ":00000001FF\r\n");

    const ImageLoad load = HexFile::parseHexText(text, 0);
    ASSERT_TRUE(load.ok) << load.error;
    ASSERT_EQ(load.image.segments.size(), 1u);
    // The reader pads to whole words with 0xFF; the bytes themselves must be where they were.
    const ImageSegment& segment = load.image.segments[0];
    const size_t head = GetParam().address - segment.address;
    EXPECT_EQ(segment.bytes.substr(head, bytes.size()), bytes);
}

INSTANTIATE_TEST_SUITE_P(Ranges, HexWriter,
                         ::testing::Values(RoundTripCase{"Aligned", 0x08000000, 100, 1},
                                           RoundTripCase{"UnalignedStart", 0x08000007, 40, 1},
                                           RoundTripCase{"Across64KiB", 0x0800FFF9, 30, 2},
                                           RoundTripCase{"ManySegments", 0x08000000, 3 * 65536 + 5, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
