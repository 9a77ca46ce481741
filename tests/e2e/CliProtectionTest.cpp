// Protected chips and the production commands against the simulator: read-out and
// write protection, raw images at an address, erase ranges.
#include "CliRun.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

namespace {

bool has(const Lines& lines, const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
bool hasPrefix(const Lines& lines, const std::string& prefix)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// The default simulated chip: an STM32F405 with 512 KB in sectors of 16, 64 and 128 KB,
// its first 64 KB holding an older program.
class CliProtection : public ::testing::Test {
protected:
    std::string start(std::vector<std::string> options = {})
    {
        std::ofstream(initial, std::ios::binary) << older;
        options.insert(options.end(), {"--load", initial, "--dump", dump});
        return startSerialSim(sim, options);
    }
    std::string flash()
    {
        sim->stop();
        return readFile(dump);
    }
    std::string file(const std::string& name, const std::string& bytes) const
    {
        const std::string path = tempPath(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    const std::string older = randomBytes(64 * 1024, 1);
    const std::string image = randomBytes(4096, 2);
    const std::string initial = tempPath("initial.bin");
    const std::string dump = tempPath("dump.bin");
    std::unique_ptr<ChildProcess> sim;
};

TEST_F(CliProtection, AReadProtectedChipIsNamedAndLiftingItErasesTheWholeFlash)
{
    const std::string pty = start({"--rdp"});
    ASSERT_FALSE(pty.empty());
    const std::string app = file("app.bin", image);
    const CliResult refused = runCli({"--port", pty, "upload", app});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(hasPrefix(refused.lines, "[ PROTECTED: the chip is read-protected")) << testing::PrintToString(refused.lines);
    EXPECT_FALSE(hasPrefix(refused.lines, "[ WRITE CMD END Time")) << "nothing is claimed written";

    const CliResult unasked = runCli({"--port", pty, "unprotect-read"});
    EXPECT_EQ(unasked.exitCode, 2);
    EXPECT_TRUE(unasked.lines.empty()) << "nothing was sent";

    const CliResult lifted = runCli({"--port", pty, "unprotect-read", "--yes"});
    EXPECT_EQ(lifted.exitCode, 0) << testing::PrintToString(lifted.lines);
    EXPECT_TRUE(has(lifted.lines, "[ READOUT UNPROTECT 0x92 - OK ]"));
    // A plain port cannot put the board back into its bootloader; on a pseudo-terminal the
    // simulated chip restarts there by itself, as one with BOOT0 strapped high does.
    EXPECT_TRUE(has(lifted.lines, "[ RESET THE BOARD INTO ITS BOOTLOADER BEFORE THE NEXT COMMAND ]"));

    const CliResult upload = runCli({"--port", pty, "upload", app});
    EXPECT_EQ(upload.exitCode, 0) << testing::PrintToString(upload.lines);
    const std::string after = flash();
    EXPECT_EQ(after.substr(0, image.size()), image);
    EXPECT_EQ(after.find_first_not_of('\xFF', image.size()), std::string::npos) << "the older program was erased";
}

// Lifting read-out protection and uploading in one run: where boot lines reset the chip
// into its bootloader after its own reset (here through the simulator's RFC 2217 front),
// else in the next run, once the user has.
TEST_F(CliProtection, AnUploadCanLiftReadOutProtectionFirst)
{
    std::ofstream(initial, std::ios::binary) << older;
    sim = std::make_unique<ChildProcess>(std::vector<std::string>{
        simPath(), "rfc2217", "--listen", "127.0.0.1:0", "--boot-lines", "rts=boot0,dtr=!reset", "--rdp", "--load",
        initial, "--dump", dump});
    const auto ready = sim->readLine();
    ASSERT_TRUE(ready && ready->rfind("RFC2217 ", 0) == 0);
    const std::string app = file("app.bin", image);
    const std::vector<std::string> link = {"--port", "rfc2217://" + ready->substr(8), "--boot-lines",
                                           "rts=boot0,dtr=!reset"};
    auto args = link;
    args.insert(args.end(), {"upload", app, "--unprotect-read", "--yes"});
    const CliResult r = runCli(args);
    EXPECT_EQ(r.exitCode, 0) << testing::PrintToString(r.lines);
    EXPECT_TRUE(has(r.lines, "[ READOUT UNPROTECT 0x92 - OK ]"));
    EXPECT_TRUE(has(r.lines, "[ VERIFY OK - CRC ]"));
    const std::string after = flash();
    EXPECT_EQ(after.substr(0, image.size()), image);
    EXPECT_EQ(after.find_first_not_of('\xFF', image.size()), std::string::npos);

    // A plain port: the protection goes, the upload waits for the next run.
    const std::string pty = start({"--rdp"});
    ASSERT_FALSE(pty.empty());
    const CliResult first = runCli({"--port", pty, "upload", app, "--unprotect-read", "--yes"});
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_TRUE(has(first.lines, "[ READOUT UNPROTECT 0x92 - OK ]"));
    EXPECT_FALSE(hasPrefix(first.lines, "[ WRITE CMD END Time"));
    EXPECT_EQ(runCli({"--port", pty, "upload", app}).exitCode, 0);
}

TEST_F(CliProtection, WriteProtectedSectorsRefuseTheUploadUntilLifted)
{
    const std::string pty = start();
    ASSERT_FALSE(pty.empty());
    const CliResult protect = runCli({"--port", pty, "protect-write", "--sectors", "0,1"});
    EXPECT_EQ(protect.exitCode, 0) << testing::PrintToString(protect.lines);
    EXPECT_TRUE(has(protect.lines, "[ WRITE PROTECT 0x63 - OK ]"));

    const std::string app = file("app.bin", image);
    const CliResult refused = runCli({"--port", pty, "upload", app});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(hasPrefix(refused.lines, "[ PROTECTED: the chip refused the erase")) << testing::PrintToString(refused.lines);

    EXPECT_EQ(runCli({"--port", pty, "unprotect-write"}).exitCode, 0);
    EXPECT_EQ(runCli({"--port", pty, "upload", app}).exitCode, 0);
    EXPECT_EQ(flash().substr(0, image.size()), image);
}

TEST_F(CliProtection, OptionBytesTellTheProtectionBeforeAndAfterItChanges)
{
    const std::string pty = start();
    ASSERT_FALSE(pty.empty());
    const CliResult before = runCli({"--port", pty, "option-bytes"});
    EXPECT_EQ(before.exitCode, 0);
    EXPECT_TRUE(hasPrefix(before.lines, "[ OPTION BYTES 0x1FFFC000: ")) << testing::PrintToString(before.lines);
    EXPECT_TRUE(has(before.lines, "[ read-out protection: level 0 (off) ]"));
    EXPECT_TRUE(has(before.lines, "[ write-protected sectors: none ]"));

    EXPECT_EQ(runCli({"--port", pty, "protect-write", "--sectors", "0,3"}).exitCode, 0);
    EXPECT_TRUE(has(runCli({"--port", pty, "option-bytes"}).lines, "[ write-protected sectors: 0, 3 ]"));

    EXPECT_EQ(runCli({"--port", pty, "protect-read"}).exitCode, 0);
    // A read-protected chip refuses READ MEMORY, its option bytes included: that tells the level.
    const CliResult after = runCli({"--port", pty, "option-bytes"});
    EXPECT_EQ(after.exitCode, 1);
    EXPECT_TRUE(hasPrefix(after.lines, "[ PROTECTED: the chip is read-protected")) << testing::PrintToString(after.lines);
}

TEST_F(CliProtection, ARawImageGoesToItsAddressAndTheFlashBelowStays)
{
    const std::string pty = start();
    ASSERT_FALSE(pty.empty());
    const std::string app = file("app.bin", image);
    // Sector 1 of the F405 starts at 0x08004000: sector 0 (the older bootloader) stays.
    const CliResult upload = runCli({"--port", pty, "upload", app, "--address", "0x08004000"});
    EXPECT_EQ(upload.exitCode, 0) << testing::PrintToString(upload.lines);
    // Outside the chip's 512 KB: refused as a file the chip cannot take, nothing erased.
    const CliResult outside = runCli({"--port", pty, "upload", app, "--address", "0x08080000"});
    EXPECT_EQ(outside.exitCode, 4);
    EXPECT_FALSE(hasPrefix(outside.lines, "[ ERASE CMD"));
    const std::string after = flash();
    EXPECT_EQ(after.substr(0, 0x4000), older.substr(0, 0x4000));
    EXPECT_EQ(after.substr(0x4000, image.size()), image);
}

TEST_F(CliProtection, AnEraseRangeErasesThoseSectorsOnly)
{
    const std::string pty = start();
    ASSERT_FALSE(pty.empty());
    const CliResult erase = runCli({"--port", pty, "erase", "--sectors", "1-2"});
    EXPECT_EQ(erase.exitCode, 0) << testing::PrintToString(erase.lines);
    EXPECT_EQ(runCli({"--port", pty, "erase", "--pages", "12"}).exitCode, 1) << "the F405 has 12 sectors, 0 to 11";
    const std::string after = flash();
    EXPECT_EQ(after.substr(0, 0x4000), older.substr(0, 0x4000));
    EXPECT_EQ(after.substr(0x4000, 0x8000), std::string(0x8000, '\xFF'));
    EXPECT_EQ(after.substr(0xC000, 0x4000), older.substr(0xC000, 0x4000));
}

} // namespace
