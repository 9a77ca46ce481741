// The command line's chip-aware steps against the simulator: verify, read back,
// images that do not fit.
#include "CliRun.h"
#include "TempPath.h"
#include "HexFile.h"
#include "HexWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

bool has(const Lines& lines, const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

class CliChip : public ::testing::Test {
protected:
    // A simulated STM32F10x medium-density (128 KB of 1 KB pages).
    std::string startSim(std::vector<std::string> options = {})
    {
        options.insert(options.begin(), {simPath(), "serial", "--chip", "0x410"});
        sim = std::make_unique<ChildProcess>(options);
        const auto line = sim->readLine();
        return line && line->rfind("PTY ", 0) == 0 ? line->substr(4) : std::string();
    }
    std::string temp(const std::string& name) const { return tempPath(name); }

    const std::string sample = std::string(SAMPLES_DIR) + "/blink.hex";
    const std::string sampleBytes = readFile(std::string(SAMPLES_DIR) + "/blink.bin");
    std::unique_ptr<ChildProcess> sim;
};

TEST_F(CliChip, ReadsBackWhatItUploaded)
{
    const std::string pty = startSim();
    ASSERT_FALSE(pty.empty());
    const CliResult upload = runCli({"--port", pty, "upload", sample});
    EXPECT_TRUE(has(upload.lines, "[ CHIP: STM32F10x medium-density, 128 KB flash ]"));
    EXPECT_TRUE(has(upload.lines, "[ VERIFY OK - CRC ]"));
    EXPECT_EQ(upload.exitCode, 0);

    const std::string raw = temp("whole.bin");
    const CliResult whole = runCli({"--port", pty, "read", raw});
    EXPECT_EQ(whole.exitCode, 0);
    ASSERT_GE(whole.lines.size(), 2u);
    EXPECT_EQ(whole.lines[whole.lines.size() - 2].rfind("[ READ 131072 BYTES FROM 0x08000000 Time: ", 0), 0u);
    const std::string flash = readFile(raw);
    ASSERT_EQ(flash.size(), 128u * 1024);
    EXPECT_TRUE(flash.compare(0, sampleBytes.size(), sampleBytes) == 0);
    EXPECT_EQ(flash.find_first_not_of('\xFF', sampleBytes.size()), std::string::npos);

    const std::string hex = temp("part.HEX");
    // A file of the user's where older versions of the tool put their temporary file stays.
    std::ofstream(hex + ".part") << "mine";
    const CliResult part = runCli({"--port", pty, "read", hex, "--address", "0x08000010", "--length", "100"});
    EXPECT_EQ(readFile(hex + ".part"), "mine");
    EXPECT_EQ(part.exitCode, 0);
    const ImageLoad load = HexFile::parseHexText(readFile(hex), 0);
    ASSERT_TRUE(load.ok) << load.error;
    ASSERT_EQ(load.image.segments.size(), 1u);
    EXPECT_EQ(load.image.segments[0].address, 0x08000010u);
    EXPECT_EQ(load.image.segments[0].bytes, sampleBytes.substr(0x10, 100));
}

TEST_F(CliChip, ARangeOutsideTheChipsMemoryIsRefusedBeforeAnyRead)
{
    const std::string pty = startSim();
    ASSERT_FALSE(pty.empty());
    const CliResult r = runCli({"--port", pty, "read", temp("outside.bin"), "--address", "0x08020000", "--length", "16"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(has(r.lines, "[ READ FAILED at 0x08020000 ]")) << ::testing::PrintToString(r.lines);
    // The flash size register of the same chip is readable.
    EXPECT_EQ(runCli({"--port", pty, "read", temp("size.bin"), "--address", "0x1FFFF7E0", "--length", "2"}).exitCode, 0);
}

TEST_F(CliChip, VerifyCatchesAByteTheFlashGotWrong)
{
    const std::string pty = startSim({"--fault", "corrupt:0x08000123"});
    ASSERT_FALSE(pty.empty());
    // The ROM bootloader writes: its verify finds the byte (the flasher reads back each frame).
    const CliResult r = runCli({"--port", pty, "upload", sample, "--auto-start", "--no-flasher"});
    ASSERT_GE(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[r.lines.size() - 2], "[ VERIFY FAILED at 0x08000123 ]");
    EXPECT_FALSE(has(r.lines, "[ GO JUMP 0x21 - OK ]"));
    EXPECT_EQ(r.exitCode, 1);
}

TEST_F(CliChip, NoVerifyTrustsTheWrite)
{
    const std::string pty = startSim({"--fault", "corrupt:0x08000123"});
    ASSERT_FALSE(pty.empty());
    // The ROM bootloader writes (the flasher reads back every frame it programs).
    const CliResult r = runCli({"--port", pty, "upload", sample, "--no-verify", "--no-flasher"});
    EXPECT_EQ(r.exitCode, 0);
    for (const auto& line : r.lines)
        EXPECT_EQ(line.find("VERIFY"), std::string::npos) << line;
}

TEST_F(CliChip, ImageLargerThanTheFlashIsRefusedBeforeTheErase)
{
    const std::string before = temp("before.bin");
    const std::string dump = temp("after.bin");
    const std::string image = temp("large.bin");
    std::ofstream(before, std::ios::binary) << std::string(128 * 1024, '\x00');
    std::ofstream(image, std::ios::binary) << std::string(129 * 1024, '\x11');
    const std::string pty = startSim({"--load", before, "--dump", dump});
    ASSERT_FALSE(pty.empty());
    const CliResult r = runCli({"--port", pty, "upload", image});
    EXPECT_EQ(r.exitCode, 4);
    ASSERT_GE(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[r.lines.size() - 2].rfind("[ FILE ERROR: the image holds data from 0x08000000 to 0x08020400", 0),
              0u)
        << r.lines[r.lines.size() - 2];
    ASSERT_EQ(sim->stop(), 0);
    EXPECT_EQ(readFile(dump), std::string(128 * 1024, '\x00'));
}

TEST_F(CliChip, ReadOfAnUnknownChipNeedsALength)
{
    sim = std::make_unique<ChildProcess>(std::vector<std::string>{simPath(), "serial", "--chip", "0xFFF"});
    const auto ready = sim->readLine();
    ASSERT_TRUE(ready);
    const std::string out = temp("unknown.bin");
    std::remove(out.c_str());
    const CliResult r = runCli({"--port", ready->substr(4), "read", out});
    ASSERT_GE(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[r.lines.size() - 2], "[ READ FAILED at 0x08000000 ]");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(readFile(out).empty());
}

// A HEX file of these pieces (each written as its own records, one end-of-file record).
std::string hexOf(const std::vector<std::pair<uint32_t, std::string>>& pieces)
{
    const std::string eof = ":00000001FF";
    std::string text;
    for (const auto& [address, bytes] : pieces) {
        std::string part = HexFile::formatHexText(address, bytes);
        text += part.substr(0, part.rfind(eof));
    }
    return text + eof + "\n";
}

TEST_F(CliChip, UploadFollowsTheChipsProgramUnitAndErasedValue)
{
    // Data off the double-word grid, a block of 0xFF alone, and data after it.
    const std::vector<std::pair<uint32_t, std::string>> pieces = {
        {0x08000004, "ABCDEFGH"}, {0x08000100, std::string(256, '\xFF')}, {0x08000200, "0123456789abcdef"}};
    const std::string image = temp("image.hex");
    std::ofstream(image) << hexOf(pieces);
    // G0 takes double words only (others are acknowledged and dropped); L0 erases to 0x00;
    // H74x takes 32-byte flash words.
    for (const char* chip : {"0x460", "0x417", "0x450"}) {
        SCOPED_TRACE(chip);
        sim = std::make_unique<ChildProcess>(
            std::vector<std::string>{simPath(), "serial", "--chip", chip, "--page-erase-ms", "1"});
        const auto ready = sim->readLine();
        ASSERT_TRUE(ready);
        const std::string pty = ready->substr(4);
        const CliResult upload = runCli({"--port", pty, "upload", image, "--no-verify"});
        EXPECT_EQ(upload.exitCode, 0);
        const std::string flash = temp("flash.bin");
        const CliResult read = runCli({"--port", pty, "read", flash, "--address", "0x08000000", "--length", "1024"});
        ASSERT_EQ(read.exitCode, 0);
        const std::string bytes = readFile(flash);
        ASSERT_EQ(bytes.size(), 1024u);
        for (const auto& [address, piece] : pieces)
            EXPECT_EQ(bytes.substr(address - 0x08000000, piece.size()), piece) << std::hex << address;
    }
}

TEST_F(CliChip, ReadIntoAPlaceThatCannotBeWrittenOpensNoLink)
{
    const std::string folder = ::testing::TempDir();
    // A link planted where the file goes (to a file someone else owns), a pipe, a device.
    const std::string victim = tempPath("victim.txt");
    std::ofstream(victim) << "keep me";
    const std::string link = tempPath("planted.bin");
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    const std::string pipe = tempPath("pipe.bin");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const auto& [target, error] : {std::pair<std::string, std::string>{"/nonexistent-folder/flash.bin",
                                                                             "cannot write into /nonexistent-folder"},
                                        {folder, folder + " is a folder"},
                                        {link, link + " is not a regular file"},
                                        {pipe, pipe + " is not a regular file"},
                                        {"/dev/full", "/dev/full is not a regular file"}}) {
        SCOPED_TRACE(target);
        const CliResult r = runCli({"--port", "/dev/ttyNOPE", "read", target});
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_EQ(r.lines[0].rfind("[ FILE ERROR: " + error, 0), 0u) << r.lines[0];
        EXPECT_EQ(r.exitCode, 4);
    }
    EXPECT_EQ(readFile(victim), "keep me");
    struct stat info{};
    ASSERT_EQ(::lstat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

class CliChipUsage : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(CliChipUsage, IsRefusedWithExitCode2)
{
    const CliResult r = runCli(GetParam());
    EXPECT_TRUE(r.lines.empty());
    EXPECT_EQ(r.exitCode, 2);
}

INSTANTIATE_TEST_SUITE_P(
    BadArguments, CliChipUsage,
    ::testing::Values(std::vector<std::string>{"--port", "/dev/ttyS0", "read"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "get", "--no-verify"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "upload", "a.hex", "--address", "0x08000000"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "read", "a.bin", "--length", "0"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "read", "a.bin", "--address", "0x1FFFFFFFF"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "read", "a.bin", "--length", "ten"}));

} // namespace
