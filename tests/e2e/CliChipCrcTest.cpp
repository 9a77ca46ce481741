// The command line against a simulated chip, over the pseudo-terminal and through a
// bridge module, by either way to the chip's CRC (GET CHECKSUM, the check program):
// verify by the CRC, re-flash of only the sectors that changed, and what it says where
// the chip offers no CRC.
#include "CliRun.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr size_t sector = 16 * 1024; // the first sectors of the simulator's default STM32F405

bool has(const Lines& lines, const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

std::string imageBytes(size_t size, int seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 13 + static_cast<size_t>(seed));
    return bytes;
}

std::string writeImage(const std::string& name, const std::string& bytes)
{
    const std::string path = tempPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

struct LinkCase {
    const char* name;
    bool wifi;
    std::vector<std::string> way; // the simulator's options: its way to the CRC
    friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
};

class CliChipCrc : public ::testing::TestWithParam<LinkCase> {
protected:
    // The simulated chip behind the link of the case; the link's options.
    std::vector<std::string> start(std::vector<std::string> options)
    {
        options.insert(options.end(), {"--dump", dump});
        if (GetParam().wifi) {
            options.insert(options.begin(),
                           {simPath(), "wifi", "--ip", "127.0.0.2", "--data-port", "8899", "--kind", "at"});
            sim = std::make_unique<ChildProcess>(options);
            if (!sim->waitForLine("MODULE"))
                return {};
            return {"--wifi", "127.0.0.2:8899", "--local-ip", "127.0.0.1"};
        }
        const std::string pty = startSerialSim(sim, options);
        return pty.empty() ? std::vector<std::string>{} : std::vector<std::string>{"--port", pty};
    }
    CliResult upload(std::vector<std::string> link, const std::string& image, std::vector<std::string> options)
    {
        link.insert(link.end(), {"upload", image, "--bin"});
        link.insert(link.end(), options.begin(), options.end());
        return runCli(link);
    }

    const std::string dump = tempPath("crc_dump.bin");
    std::unique_ptr<ChildProcess> sim;
};

TEST_P(CliChipCrc, VerifiesByCrcAndReflashesOnlyTheSectorThatChanged)
{
    const auto link = start(GetParam().way);
    ASSERT_FALSE(link.empty());
    const std::string first = imageBytes(4 * sector, 1);
    const CliResult full = upload(link, writeImage("crc_first.bin", first), {});
    EXPECT_EQ(full.exitCode, 0) << ::testing::PrintToString(full.lines);
    EXPECT_TRUE(has(full.lines, "[ VERIFY OK - CRC ]")) << ::testing::PrintToString(full.lines);

    const CliResult same = upload(link, writeImage("crc_same.bin", first), {"--changed-only"});
    EXPECT_EQ(same.exitCode, 0);
    EXPECT_TRUE(has(same.lines, "[ 4 of 4 sectors unchanged, skipped ]")) << ::testing::PrintToString(same.lines);
    EXPECT_FALSE(has(same.lines, "[ ERASE CMD - wait... ]"));
    EXPECT_FALSE(has(same.lines, "[ WRITE CMD - wait... ]"));

    std::string second = first;
    second[2 * sector + 5] = static_cast<char>(second[2 * sector + 5] ^ 0x42);
    const CliResult changed = upload(link, writeImage("crc_second.bin", second), {"--changed-only"});
    EXPECT_EQ(changed.exitCode, 0);
    EXPECT_TRUE(has(changed.lines, "[ 3 of 4 sectors unchanged, skipped ]")) << ::testing::PrintToString(changed.lines);
    EXPECT_TRUE(has(changed.lines, "[ VERIFY OK - CRC ]"));

    const CliResult readBack = upload(link, writeImage("crc_readback.bin", second), {"--verify=readback"});
    EXPECT_EQ(readBack.exitCode, 0);
    EXPECT_TRUE(has(readBack.lines, "[ VERIFY OK ]")) << ::testing::PrintToString(readBack.lines);
    ASSERT_EQ(sim->stop(), 0);
    EXPECT_EQ(readFile(dump).substr(0, second.size()), second);
}

TEST_P(CliChipCrc, ADamagedByteFailsTheUploadNamingItsSector)
{
    std::vector<std::string> options = GetParam().way;
    options.insert(options.end(), {"--fault", "corrupt:0x08004321"});
    const auto link = start(options);
    ASSERT_FALSE(link.empty());
    // Written by the ROM bootloader, whose writes this verify checks (the flasher reads
    // back each frame it programs, and fails there).
    const CliResult r = upload(link, writeImage("crc_damaged.bin", imageBytes(2 * sector, 7)), {"--no-flasher"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(has(r.lines, "[ CRC DIFFERS: sector 1, 0x08004000 to 0x08007FFF ]")) << ::testing::PrintToString(r.lines);
    EXPECT_TRUE(has(r.lines, "[ VERIFY FAILED at 0x08004321 ]"));
    EXPECT_FALSE(has(r.lines, "[ VERIFY OK - CRC ]"));
}

INSTANTIATE_TEST_SUITE_P(Links, CliChipCrc,
                         ::testing::Values(LinkCase{"SerialPtyGetChecksum", false, {"--checksum"}},
                                           LinkCase{"WifiModuleGetChecksum", true, {"--checksum"}},
                                           LinkCase{"SerialPtyCheckProgram", false, {}},
                                           LinkCase{"WifiModuleCheckProgram", true, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

class CliNoChipCrc : public CliChipCrc {};

// An STM32F042: no GET CHECKSUM, and its bootloader leaves no RAM for the check program.
TEST_P(CliNoChipCrc, ItSaysSoAndReadsBack)
{
    const auto link = start({"--chip", "0x445"});
    ASSERT_FALSE(link.empty());
    const CliResult r = upload(link, writeImage("crc_none.bin", imageBytes(sector, 3)), {"--changed-only"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(has(r.lines, "[ CHANGED ONLY: the bootloader offers no GET CHECKSUM (0xA1) and the check program "
                             "cannot run on this chip - full upload ]"))
        << ::testing::PrintToString(r.lines);
    EXPECT_TRUE(has(r.lines, "[ ERASE CMD END - OK ]"));
    EXPECT_TRUE(has(r.lines, "[ VERIFY OK ]"));
}

INSTANTIATE_TEST_SUITE_P(Links, CliNoChipCrc,
                         ::testing::Values(LinkCase{"SerialPty", false, {}}, LinkCase{"WifiModule", true, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The check program is the run's own code: where it gives no CRC and the chip is back in
// its bootloader, the verify reads back; a chip that does not come back fails the upload
// (boot lines that bring it back: BootLinesSimTest).
TEST(CliCheckProgram, GivesNoCrcOrLeavesTheChipElsewhere)
{
    struct Case {
        const char* fault;
        int exitCode;
        const char* line;
    };
    for (const Case& c : {Case{"program-mute", 0, "[ VERIFY OK ]"},
                          Case{"reset-to-application", 1, "[ VERIFY FAILED at 0x08000000 ]"}}) {
        SCOPED_TRACE(c.fault);
        std::unique_ptr<ChildProcess> sim;
        const std::string pty = startSerialSim(sim, {"--fault", c.fault});
        ASSERT_FALSE(pty.empty());
        const CliResult r =
            runCli({"--port", pty, "upload", writeImage("program_fault.bin", imageBytes(sector, 9)), "--bin"});
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(has(r.lines, c.line)) << ::testing::PrintToString(r.lines);
        EXPECT_EQ(std::count_if(r.lines.begin(), r.lines.end(),
                                [](const std::string& l) { return l.rfind("[ VERIFY", 0) == 0; }),
                  1)
            << ::testing::PrintToString(r.lines);
    }
}

// The table that ends a batch says what each re-flash left.
TEST(CliChipCrcBatch, TheTableSaysWhatWasSkipped)
{
    const std::string image = writeImage("crc_batch.bin", imageBytes(2 * sector, 5));
    const std::string load = writeImage("crc_batch_before.bin", imageBytes(2 * sector, 5));
    ChildProcess fleet({simPath(), "serial", "--count", "2", "--checksum", "--load", load});
    const auto first = fleet.waitForLine("PTY ");
    const auto second = fleet.waitForLine("PTY ");
    ASSERT_TRUE(first && second);
    const CliResult r = runCli({"--port", first->substr(4), "--port", second->substr(4), "upload", image, "--bin",
                                "--changed-only"});
    EXPECT_EQ(r.exitCode, 0);
    for (const auto& pty : {first->substr(4), second->substr(4)}) {
        const auto row = std::find_if(r.lines.begin(), r.lines.end(),
                                      [&](const std::string& l) { return l.rfind(pty + " ", 0) == 0; });
        ASSERT_NE(row, r.lines.end()) << ::testing::PrintToString(r.lines);
        EXPECT_NE(row->find("ok, 2 of 2 sectors unchanged, skipped"), std::string::npos) << *row;
    }
}

} // namespace
