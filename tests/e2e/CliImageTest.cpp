// Firmware straight from the build: the ELF file of a small ARM program and objcopy's
// S-record and HEX files of it, through the command-line program into the simulator;
// broken files refused before the target is touched; memory read into S-record files.
#include "CliRun.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

namespace {

std::string fixture(const std::string& name) { return std::string(TOOLCHAIN_FIXTURES) + "/" + name; }

// Uploads file (with extra options) into a fresh simulator; its flash afterwards.
std::string flashAfterUpload(const std::string& file, std::vector<std::string> extra = {})
{
    const std::string dump = tempPath("dump.bin");
    std::unique_ptr<ChildProcess> sim;
    const std::string pty = startSerialSim(sim, {"--dump", dump, "--flash-kb", "64"});
    if (pty.empty())
        return {};
    std::vector<std::string> args = {"--port", pty, "upload", file};
    args.insert(args.end(), extra.begin(), extra.end());
    const CliResult r = runCli(args);
    EXPECT_EQ(r.exitCode, 0) << file;
    EXPECT_TRUE(std::any_of(r.lines.begin(), r.lines.end(), [](const std::string& l) { return l.rfind("[ VERIFY OK", 0) == 0; }))
        << file;
    sim->stop();
    return readFile(dump);
}

TEST(CliImages, ElfAndSrecLandAsTheHexOfTheSameBuild)
{
    const std::string fromHex = flashAfterUpload(fixture("app.hex"));
    ASSERT_EQ(fromHex.size(), 64u * 1024);
    // The initialised data sits in flash after the code (0x18), where it is loaded from.
    EXPECT_EQ(fromHex.substr(0x18, 8), std::string("\x0D\xF0\xA5\xA5\xFF\xFD\xFE\xFF", 8));
    EXPECT_EQ(flashAfterUpload(fixture("app.elf")), fromHex);
    EXPECT_EQ(flashAfterUpload(fixture("app.srec")), fromHex);
    // Named otherwise, the kind is told by --elf / --srec, or by the file's first bytes.
    const std::string unnamed = tempPath("firmware");
    std::ofstream(unnamed, std::ios::binary) << readFile(fixture("app.srec"));
    EXPECT_EQ(flashAfterUpload(unnamed), fromHex);
    EXPECT_EQ(flashAfterUpload(unnamed, {"--srec"}), fromHex);
}

struct BrokenFile {
    const char* name;
    std::function<std::string()> contents;
    const char* fileName; // decides the kind
    const char* reason;
    friend void PrintTo(const BrokenFile& c, std::ostream* os) { *os << c.name; }
};

std::string elfChanged(size_t at, char value)
{
    std::string bytes = readFile(fixture("app.elf"));
    bytes[at] = value;
    return bytes;
}

std::string elfWithSecondSegmentAt(uint32_t address)
{
    std::string bytes = readFile(fixture("app.elf"));
    uint32_t headers = 0;
    std::memcpy(&headers, bytes.data() + 28, 4);
    std::memcpy(bytes.data() + headers + 32 + 12, &address, 4); // the second header's load address
    return bytes;
}

std::string srecWith(const std::string& from, const std::string& to)
{
    std::string text = readFile(fixture("app.srec"));
    const auto at = text.find(from);
    return at == std::string::npos ? std::string() : text.replace(at, from.size(), to);
}

class CliBrokenImage : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(CliBrokenImage, IsRefusedWithExitCode4BeforeTheLinkOpens)
{
    const std::string contents = GetParam().contents();
    ASSERT_FALSE(contents.empty());
    const std::string path = tempPath(GetParam().fileName);
    std::ofstream(path, std::ios::binary) << contents;
    // Nothing listens on this port: a run that reached the link would say so.
    const CliResult r = runCli({"--port", "/dev/ttyNOPE", "upload", path});
    EXPECT_EQ(r.exitCode, 4);
    ASSERT_EQ(r.lines.size(), 2u) << ::testing::PrintToString(r.lines);
    EXPECT_EQ(r.lines[0].rfind("[ FILE ERROR: ", 0), 0u);
    EXPECT_NE(r.lines[0].find(GetParam().reason), std::string::npos) << r.lines[0];
    EXPECT_EQ(r.lines[1], "[ DISCONNECTED ]");
}

INSTANTIATE_TEST_SUITE_P(
    Files, CliBrokenImage,
    ::testing::Values(
        BrokenFile{"TruncatedElf", [] { return readFile(fixture("app.elf")).substr(0, 0x2004); }, "app.elf", "truncated"},
        BrokenFile{"BigEndianElf", [] { return elfChanged(5, 2); }, "app.elf", "big-endian"},
        BrokenFile{"SixtyFourBitElf", [] { return elfChanged(4, 2); }, "app.elf", "64-bit"},
        BrokenFile{"ElfSegmentOutsideFlash", [] { return elfWithSecondSegmentAt(0x07000000); }, "app.elf",
                   "below the start address"},
        BrokenFile{"SrecBadChecksum", [] { return srecWith("791F77", "791F78"); }, "app.srec", "checksum wrong"},
        BrokenFile{"SrecWrongCount", [] { return srecWith("S705", "S5030004F8\r\nS705"); }, "app.srec",
                   "the count record says 4"},
        BrokenFile{"SrecNonHexDigit", [] { return srecWith("A5A5FF", "A5A5FG"); }, "app.srec", "bad hex digit"},
        BrokenFile{"SrecS3TooShort", [] { return srecWith("S705", "S304080000F3\r\nS705"); }, "app.srec",
                   "too short for its address"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliImages, ReadIntoAnSRecordFileGivesTheFlashBack)
{
    const std::string image = tempPath("image.bin");
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes += static_cast<char>(i * 13);
    std::ofstream(image, std::ios::binary) << bytes;
    std::unique_ptr<ChildProcess> sim;
    const std::string pty = startSerialSim(sim, {"--load", image});
    ASSERT_FALSE(pty.empty());
    const std::string srec = tempPath("read.s19");
    const CliResult read = runCli({"--port", pty, "read", srec, "--length", "1000"});
    ASSERT_EQ(read.exitCode, 0);
    const std::string text = readFile(srec);
    EXPECT_EQ(text.rfind("S0030000FC\r\nS315080000", 0), 0u) << text.substr(0, 40);
    // Read back through the upload's own reader: the same bytes at the same place.
    const std::string dump = tempPath("again.bin");
    std::unique_ptr<ChildProcess> blank;
    const std::string other = startSerialSim(blank, {"--dump", dump});
    ASSERT_EQ(runCli({"--port", other, "upload", srec}).exitCode, 0);
    blank->stop();
    EXPECT_EQ(readFile(dump).substr(0, bytes.size()), bytes);

    const CliResult elf = runCli({"--port", pty, "read", tempPath("read.elf"), "--length", "16"});
    EXPECT_EQ(elf.exitCode, 4);
}

} // namespace
