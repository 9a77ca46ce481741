// Uploads through the flasher in the chip's RAM, from the command line into simulated
// chips of each flash controller style, over a pseudo-terminal whose rate the chip
// follows, an RFC 2217 server and a bridge module at a fixed rate; and the faults on
// that way: a rate the adapter cannot take, a damaged frame, a write-protected sector,
// a host that vanishes mid-image, a chip without room for it.
#include "CliRun.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <thread>

namespace {

using namespace std::chrono_literals;

bool has(const Lines& lines, const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
bool hasPrefix(const Lines& lines, const std::string& prefix)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}
std::string joined(const Lines& lines)
{
    std::string text;
    for (const auto& l : lines)
        text += l + "\n";
    return text;
}

std::string writeImage(const std::string& bytes)
{
    const std::string path = tempPath("flasher-image.bin");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

struct Sim {
    std::unique_ptr<ChildProcess> process;
    std::string dump = tempPath("flasher-flash.bin");
    std::vector<std::string> link;

    bool startSerial(std::vector<std::string> options)
    {
        options.insert(options.end(), {"--baud", "115200", "--auto-baud", "--dump", dump});
        const std::string pty = startSerialSim(process, options);
        link = {"--port", pty, "--baud", "115200"};
        return !pty.empty();
    }
    // The flash as the simulator leaves it when it ends.
    std::string flash()
    {
        process->stop();
        return readFile(dump);
    }
    // Its stdout and stderr lines (a failure's reason goes to stderr).
    CliResult upload(const std::string& image, std::vector<std::string> options = {})
    {
        std::vector<std::string> args = link;
        args.insert(args.end(), {"upload", image, "--bin"});
        args.insert(args.end(), options.begin(), options.end());
        return runCliWithErrors(args);
    }
};

struct ChipCase {
    const char* name;
    const char* chip;
    size_t size;
};

void PrintTo(const ChipCase& c, std::ostream* os) { *os << c.name; }

class CliFlasher : public testing::TestWithParam<ChipCase> {};

TEST_P(CliFlasher, WritesAtTheHighestRateTheLadderAllowsAndVerifies)
{
    Sim sim;
    ASSERT_TRUE(sim.startSerial({"--chip", GetParam().chip}));
    const std::string image = randomBytes(GetParam().size, 7);
    const CliResult r = sim.upload(writeImage(image), {"--max-baud", "921600"});
    EXPECT_EQ(r.exitCode, 0) << joined(r.lines);
    EXPECT_TRUE(has(r.lines, "[ WRITE - FLASHER IN RAM, 921600 bit/s, LZ4 ]")) << joined(r.lines);
    EXPECT_TRUE(has(r.lines, "[ VERIFY OK - CRC ]")) << joined(r.lines);
    EXPECT_EQ(sim.flash().substr(0, image.size()), image);
}

INSTANTIATE_TEST_SUITE_P(Chips, CliFlasher,
                         testing::Values(ChipCase{"F405", "0x413", 64 * 1024}, ChipCase{"F103", "0x410", 64 * 1024},
                                         ChipCase{"G071", "0x460", 64 * 1024}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliFlasherLinks, AnRfc2217ServerTakesTheNewRateAModuleKeepsItsOwn)
{
    const std::string image = randomBytes(40 * 1024, 8);
    const std::string path = writeImage(image);
    {
        ChildProcess sim({simPath(), "rfc2217", "--listen", "127.0.0.1:0", "--baud", "115200", "--auto-baud", "--dump",
                          tempPath("flasher-rfc.bin")});
        const auto ready = sim.waitForLine("RFC2217 ");
        ASSERT_TRUE(ready);
        const CliResult r = runCli({"--port", "rfc2217://" + ready->substr(8), "--baud", "115200", "upload", path,
                                    "--bin", "--max-baud", "2000000"});
        EXPECT_EQ(r.exitCode, 0) << joined(r.lines);
        EXPECT_TRUE(has(r.lines, "[ WRITE - FLASHER IN RAM, 2000000 bit/s, LZ4 ]")) << joined(r.lines);
        sim.stop();
        EXPECT_EQ(readFile(tempPath("flasher-rfc.bin")).substr(0, image.size()), image);
    }
    ChildProcess module({simPath(), "wifi", "--ip", "127.0.0.2", "--data-port", "8899", "--kind", "at", "--baud",
                         "115200", "--dump", tempPath("flasher-module.bin")});
    ASSERT_TRUE(module.waitForLine("MODULE"));
    const CliResult r = runCli({"--wifi", "127.0.0.2:8899", "--local-ip", "127.0.0.1", "upload", path, "--bin"});
    EXPECT_EQ(r.exitCode, 0) << joined(r.lines);
    EXPECT_TRUE(has(r.lines, "[ WRITE - FLASHER IN RAM, 115200 bit/s, LZ4 ]")) << joined(r.lines);
    module.stop();
    EXPECT_EQ(readFile(tempPath("flasher-module.bin")).substr(0, image.size()), image);
}

TEST(CliFlasherFaults, ARateTheAdapterCannotTakeIsLeftForTheNextLower)
{
    Sim sim;
    ASSERT_TRUE(sim.startSerial({"--adapter-limit", "1000000"}));
    const std::string image = randomBytes(32 * 1024, 9);
    const CliResult r = sim.upload(writeImage(image));
    EXPECT_EQ(r.exitCode, 0) << joined(r.lines);
    EXPECT_TRUE(has(r.lines, "[ WRITE - FLASHER IN RAM, 1000000 bit/s, LZ4 ]")) << joined(r.lines);
    EXPECT_EQ(sim.flash().substr(0, image.size()), image);
}

TEST(CliFlasherFaults, FramesLostAtARaisedRateTakeTheLineOneRateDown)
{
    Sim sim;
    ASSERT_TRUE(sim.startSerial({"--adapter-noise", "1000000"}));
    const std::string image = randomBytes(64 * 1024, 15);
    const CliResult r = sim.upload(writeImage(image), {"--max-baud", "2000000"});
    EXPECT_EQ(r.exitCode, 0) << joined(r.lines);
    EXPECT_TRUE(has(r.lines, "[ WRITE - FLASHER IN RAM, 2000000 bit/s, LZ4 ]")) << joined(r.lines);
    EXPECT_TRUE(has(r.lines, "[ DEBUG: frames were lost at the raised rate: on at 1000000 bit/s ]")) << joined(r.lines);
    EXPECT_TRUE(has(r.lines, "[ VERIFY OK - CRC ]")) << joined(r.lines);
    EXPECT_EQ(sim.flash().substr(0, image.size()), image);
}

TEST(CliFlasherFaults, ADamagedFrameIsSentAgainAndWrittenOnce)
{
    Sim sim;
    // A byte deep inside the image's frames, after the flasher has started.
    ASSERT_TRUE(sim.startSerial({"--fault", "program-in-corrupt:9000"}));
    const std::string image = randomBytes(32 * 1024, 10);
    const CliResult r = sim.upload(writeImage(image), {"--max-baud", "921600"});
    EXPECT_EQ(r.exitCode, 0) << joined(r.lines);
    EXPECT_TRUE(has(r.lines, "[ VERIFY OK - CRC ]")) << joined(r.lines);
    EXPECT_EQ(sim.flash().substr(0, image.size()), image);
}

TEST(CliFlasherFaults, AWriteProtectedSectorFailsTheUploadAndSaysWhere)
{
    Sim sim;
    ASSERT_TRUE(sim.startSerial({}));
    const CliResult protect = runCli({sim.link[0], sim.link[1], "protect-write", "--sectors", "1"});
    ASSERT_EQ(protect.exitCode, 0) << joined(protect.lines);
    const CliResult r = sim.upload(writeImage(randomBytes(64 * 1024, 11)));
    EXPECT_NE(r.exitCode, 0) << joined(r.lines);
    EXPECT_TRUE(hasPrefix(r.lines, "[ WRITE - FLASHER IN RAM")) << joined(r.lines);
    EXPECT_NE(joined(r.lines).find("0x08004000"), std::string::npos) << joined(r.lines);
    EXPECT_FALSE(has(r.lines, "[ VERIFY OK - CRC ]"));
    // The chip is back in its bootloader.
    EXPECT_EQ(runCli({sim.link[0], sim.link[1], "id"}).exitCode, 0);
}

TEST(CliFlasherFaults, AByteTheFlashKeptWrongFailsTheUploadAtItsAddress)
{
    Sim sim;
    ASSERT_TRUE(sim.startSerial({"--fault", "corrupt:0x08000123"}));
    const CliResult r = sim.upload(writeImage(randomBytes(8 * 1024, 14)), {"--auto-start"});
    EXPECT_NE(r.exitCode, 0) << joined(r.lines);
    EXPECT_NE(joined(r.lines).find("0x08000123"), std::string::npos) << joined(r.lines);
    EXPECT_FALSE(hasPrefix(r.lines, "[ GO JUMP")) << joined(r.lines);
    EXPECT_FALSE(hasPrefix(r.lines, "[ VERIFY OK")) << joined(r.lines);
}

TEST(CliFlasherFaults, AStoppedUploadLeavesTheChipInItsBootloaderWithoutTheImagesVectorTable)
{
    Sim sim;
    ASSERT_TRUE(sim.startSerial({}));
    const std::string image = randomBytes(256 * 1024, 16);
    ChildProcess cli({cliPath(), sim.link[0], sim.link[1], "--baud", "115200", "upload", writeImage(image), "--bin",
                      "--max-baud", "230400"});
    ASSERT_TRUE(cli.waitForLine("[ WRITE CMD - wait... ]", 30s));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(cli.stop(SIGINT), 1);
    const CliResult again = runCli({sim.link[0], sim.link[1], "id"});
    EXPECT_EQ(again.exitCode, 0) << joined(again.lines);
    // The first page, written last, does not hold the image's vector table.
    EXPECT_NE(sim.flash().substr(0, 8), image.substr(0, 8));
}

TEST(CliFlasherFaults, AChipWhoseHostVanishedReturnsToItsBootloaderByItself)
{
    Sim sim;
    ASSERT_TRUE(sim.startSerial({}));
    ChildProcess cli({cliPath(), sim.link[0], sim.link[1], "--baud", "115200", "upload",
                      writeImage(randomBytes(256 * 1024, 12)), "--bin", "--max-baud", "230400"});
    ASSERT_TRUE(cli.waitForLine("[ WRITE CMD - wait... ]", 30s));
    std::this_thread::sleep_for(500ms);
    cli.stop(SIGKILL);
    // The flasher's silence (4 s at most) and the chip starts again in its bootloader.
    std::this_thread::sleep_for(4500ms);
    const CliResult again = runCli({sim.link[0], sim.link[1], "id"});
    EXPECT_EQ(again.exitCode, 0) << joined(again.lines);
}

TEST(CliFlasherFaults, TheRomBootloaderWritesWhereTheFlasherHasNoRoomOrIsNotWanted)
{
    Sim small;
    ASSERT_TRUE(small.startSerial({"--chip", "0x444"})); // STM32F030x4: 4 KB of RAM
    const std::string image = randomBytes(8 * 1024, 13);
    const CliResult r = small.upload(writeImage(image));
    EXPECT_EQ(r.exitCode, 0) << joined(r.lines);
    EXPECT_TRUE(has(r.lines, "[ WRITE - ROM BOOTLOADER ]")) << joined(r.lines);
    EXPECT_TRUE(hasPrefix(r.lines, "[ NO FLASHER: the chip's RAM above its bootloader is too small")) << joined(r.lines);
    EXPECT_EQ(small.flash().substr(0, image.size()), image);

    Sim asked;
    ASSERT_TRUE(asked.startSerial({}));
    const CliResult rom = asked.upload(writeImage(image), {"--no-flasher"});
    EXPECT_EQ(rom.exitCode, 0) << joined(rom.lines);
    EXPECT_TRUE(has(rom.lines, "[ NO FLASHER: not asked for (--no-flasher) ]")) << joined(rom.lines);
}

} // namespace
