// ELF and S-record files, checked against real toolchain output: a small ARM program
// linked with its initialised data loaded after the code, and objcopy's HEX and
// S-record files of it.
#include "ElfFile.h"
#include "HexFile.h"
#include "ImageKind.h"
#include "SrecFile.h"
#include "SrecWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <fstream>
#include <iterator>

namespace {

constexpr uint32_t flashStart = 0x08000000;

std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(TOOLCHAIN_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string describe(const FirmwareImage& image)
{
    std::string text;
    for (const ImageSegment& s : image.segments)
        text += std::to_string(s.address) + ":" + std::to_string(s.bytes.size()) + " ";
    return text;
}

TEST(ImageFormats, ElfSrecAndHexOfOneBuildGiveOneImage)
{
    const ImageLoad hex = HexFile::parseHexText(fixture("app.hex"), flashStart);
    const ImageLoad elf = ElfFile::parseElfBytes(fixture("app.elf"), flashStart);
    const ImageLoad srec = SrecFile::parseSrecText(fixture("app.srec"), flashStart);
    ASSERT_TRUE(hex.ok) << hex.error;
    ASSERT_TRUE(elf.ok) << elf.error;
    ASSERT_TRUE(srec.ok) << srec.error;
    ASSERT_EQ(describe(elf.image), describe(hex.image));
    ASSERT_EQ(describe(srec.image), describe(hex.image));
    for (size_t i = 0; i < hex.image.segments.size(); ++i) {
        EXPECT_EQ(elf.image.segments[i].bytes, hex.image.segments[i].bytes);
        EXPECT_EQ(srec.image.segments[i].bytes, hex.image.segments[i].bytes);
    }
    // The initialised data sits in flash after the code, where it is loaded from, not
    // at its run address in RAM.
    ASSERT_EQ(elf.image.segments.size(), 1u);
    EXPECT_EQ(elf.image.segments[0].address, flashStart);
    EXPECT_NE(elf.image.segments[0].bytes.find("\x0D\xF0\xA5\xA5\xFF\xFD\xFE\xFF"), std::string::npos);
}

// The ELF file with its bytes changed by change.
struct ElfCase {
    const char* name;
    std::function<void(std::string&)> change;
    const char* reason;
    friend void PrintTo(const ElfCase& c, std::ostream* os) { *os << c.name; }
};

uint32_t word32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void setWord32(std::string& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

// Offset of a field of program header index (32-bit ELF: 32 bytes a header).
size_t programHeaderField(const std::string& bytes, size_t index, size_t field)
{
    return word32(bytes, 28) + index * 32 + field;
}

constexpr size_t pPaddr = 12;
constexpr size_t pFilesz = 16;
constexpr size_t pMemsz = 20;

class BrokenElf : public ::testing::TestWithParam<ElfCase> {};

TEST_P(BrokenElf, IsRefusedWithItsReason)
{
    std::string bytes = fixture("app.elf");
    ASSERT_GT(bytes.size(), 0x2000u);
    GetParam().change(bytes);
    const ImageLoad load = ElfFile::parseElfBytes(bytes, flashStart);
    EXPECT_FALSE(load.ok);
    EXPECT_NE(load.error.find(GetParam().reason), std::string::npos) << load.error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenElf,
    ::testing::Values(
        ElfCase{"Truncated", [](std::string& b) { b.resize(0x2004); }, "truncated"},
        ElfCase{"HeaderCut", [](std::string& b) { b.resize(40); }, "truncated"},
        ElfCase{"ProgramHeadersPastTheEnd",
                [](std::string& b) { setWord32(b, 28, static_cast<uint32_t>(b.size() - 8)); }, "truncated"},
        ElfCase{"ProgramHeaderEntriesTooShort", [](std::string& b) { b[42] = 16; }, "entries of 16 bytes"},
        ElfCase{"CountInAMissingSectionZero",
                [](std::string& b) {
                    b[44] = b[45] = '\xFF';
                    setWord32(b, 32, 0);
                },
                "section 0"},
        ElfCase{"BigEndian", [](std::string& b) { b[5] = 2; }, "big-endian"},
        ElfCase{"SixtyFourBit", [](std::string& b) { b[4] = 2; }, "64-bit"},
        ElfCase{"NotArm", [](std::string& b) { b[18] = 3; }, "not ARM"},
        ElfCase{"NotElf", [](std::string& b) { b = "S00600004844521B\n"; }, "not an ELF file"},
        ElfCase{"OverlappingSegments",
                [](std::string& b) { setWord32(b, programHeaderField(b, 1, pPaddr), flashStart + 0x10); },
                "overlaps"},
        ElfCase{"NoLoadableBytes",
                [](std::string& b) {
                    setWord32(b, programHeaderField(b, 0, pFilesz), 0);
                    setWord32(b, programHeaderField(b, 1, pFilesz), 0);
                },
                "no loadable bytes"},
        ElfCase{"LessMemoryThanFileBytes",
                [](std::string& b) {
                    const uint32_t fileBytes = word32(b, programHeaderField(b, 0, pFilesz));
                    setWord32(b, programHeaderField(b, 0, pMemsz), fileBytes - 1);
                },
                "the file is damaged"},
        ElfCase{"SegmentPastTheAddressSpace",
                [](std::string& b) { setWord32(b, programHeaderField(b, 1, pPaddr), 0xFFFFFFF8); },
                "32-bit address space"}),
    [](const auto& info) { return std::string(info.param.name); });

// The S-record file with one line changed, or one added before line at.
struct SrecCase {
    const char* name;
    std::function<void(std::vector<std::string>&)> change;
    const char* error; // nullptr: accepted
    friend void PrintTo(const SrecCase& c, std::ostream* os) { *os << c.name; }
};

class SrecFiles : public ::testing::TestWithParam<SrecCase> {};

TEST_P(SrecFiles, AreCheckedLineByLine)
{
    std::vector<std::string> lines;
    std::istringstream in(fixture("app.srec"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(0, line.find('\r'))); // objcopy ends its lines with CR LF
    ASSERT_EQ(lines.size(), 5u); // S0, three S3, S7
    GetParam().change(lines);
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    const ImageLoad load = SrecFile::parseSrecText(text, flashStart);
    if (!GetParam().error) {
        EXPECT_TRUE(load.ok) << load.error;
        return;
    }
    EXPECT_FALSE(load.ok);
    EXPECT_EQ(load.error.rfind(GetParam().error, 0), 0u) << load.error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SrecFiles,
    ::testing::Values(
        SrecCase{"RightCountRecord", [](auto& l) { l.insert(l.begin() + 4, "S5030003F9"); }, nullptr},
        SrecCase{"BlankLinesAreSkipped", [](auto& l) { l.insert(l.begin() + 2, "  "); }, nullptr},
        SrecCase{"NotAnSRecord", [](auto& l) { l[1] = ":" + l[1].substr(1); }, "line 2: not an S-record"},
        SrecCase{"WrongCountRecord", [](auto& l) { l.insert(l.begin() + 4, "S5030004F8"); },
                 "line 5: the count record says 4 data records, the file has 3"},
        SrecCase{"BadChecksum", [](auto& l) { l[2].back() = l[2].back() == '0' ? '1' : '0'; }, "line 3: checksum wrong"},
        SrecCase{"NonHexDigit", [](auto& l) { l[3][12] = 'G'; }, "line 4: bad hex digit"},
        SrecCase{"OddDigits", [](auto& l) { l[3] += "0"; }, "line 4: odd number of hex digits"},
        SrecCase{"CountByteWrong", [](auto& l) { l[2].erase(20, 2); },
                 "line 3: the count byte does not match the record's length"},
        SrecCase{"S3TooShortForItsAddress", [](auto& l) { l.insert(l.begin() + 1, "S304080000F3"); },
                 "line 2: line too short for its address"},
        SrecCase{"ReservedS4", [](auto& l) { l.insert(l.begin() + 1, "S4030000FC"); }, "line 2: record type S4 is reserved"},
        SrecCase{"RecordAfterTheEnd", [](auto& l) { l.push_back(l[1]); },
                 "line 6: a record after the termination record"},
        SrecCase{"NoTerminationRecord", [](auto& l) { l.pop_back(); }, "no termination record"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

TEST(ImageKinds, AreToldByNameThenByContentsElseHex)
{
    const std::vector<std::pair<std::string, std::optional<ImageKind>>> names = {
        {"a.hex", ImageKind::Hex},  {"A.BIN", ImageKind::Bin},  {"a.elf", ImageKind::Elf},   {"a.axf", ImageKind::Elf},
        {"a.out", ImageKind::Elf},  {"a.srec", ImageKind::Srec}, {"a.S19", ImageKind::Srec}, {"a.s28", ImageKind::Srec},
        {"a.s37", ImageKind::Srec}, {"a.mot", ImageKind::Srec},  {"a.txt", std::nullopt},     {"fw.d/app", std::nullopt}};
    for (const auto& [name, kind] : names)
        EXPECT_EQ(imageKindOfName(name), kind) << name;

    const std::string dir = ::testing::TempDir() + "/image_kinds_";
    const std::vector<std::pair<std::string, ImageKind>> contents = {
        {std::string("\x7F" "ELF\x01\x01", 6), ImageKind::Elf}, {"S00600004844521B\n", ImageKind::Srec},
        {":00000001FF\n", ImageKind::Hex}, {"firmware", ImageKind::Hex}, {"", ImageKind::Hex}};
    for (size_t i = 0; i < contents.size(); ++i) {
        const std::string path = dir + std::to_string(i) + ".dat";
        std::ofstream(path, std::ios::binary) << contents[i].first;
        EXPECT_EQ(imageKindOf(path), contents[i].second) << i;
    }
    // A name that says a kind wins over what the bytes look like.
    std::ofstream(dir + "named.bin", std::ios::binary) << ":00000001FF\n";
    EXPECT_EQ(imageKindOf(dir + "named.bin"), ImageKind::Bin);
    EXPECT_EQ(imageKindOf(dir + "missing"), ImageKind::Hex);
}

TEST(SrecWriter, WritesWhatTheReaderReadsBack)
{
    std::string bytes;
    for (int i = 0; i < 70000; ++i)
        bytes += static_cast<char>(i * 7 + i / 256);
    for (const uint32_t address : {0x08000000u, 0x0800FFF3u, 0x1FFFF800u}) {
        const std::string text = SrecFile::formatSrecText(address, bytes);
        EXPECT_EQ(text.rfind("S0030000FC\r\n", 0), 0u);
        const ImageLoad load = SrecFile::parseSrecText(text, 0);
        ASSERT_TRUE(load.ok) << load.error;
        ASSERT_EQ(load.image.segments.size(), 1u);
        // The reader pads the image to whole words.
        EXPECT_EQ(load.image.segments[0].address, address & ~3u);
        EXPECT_EQ(load.image.segments[0].bytes.substr(address % 4, bytes.size()), bytes);
    }
}

} // namespace
