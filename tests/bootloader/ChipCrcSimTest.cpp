// The chip's CRC against a simulated chip, by GET CHECKSUM where it offers it, else by
// the check program the run loads into its RAM: a damaged flash byte is caught by it,
// and a re-flash erases and writes only the sectors that changed.
#include "ChildProcess.h"
#include "RunRecorder.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <tuple>

namespace {

constexpr uint32_t base = 0x08000000;
constexpr size_t sector = 16 * 1024; // the first four sectors of an STM32F405
const std::vector<std::string> f405 = {"--chip", "0x413", "--flash-kb", "1024", "--page-erase-ms", "1"};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string imageBytes(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 13 + 1);
    return bytes;
}

class ChipCrcSim : public ::testing::Test {
protected:
    // A simulated STM32F405 holding before, with options added.
    std::string startSim(const std::string& before, std::vector<std::string> options)
    {
        const std::string load = tempPath("crc_before.bin");
        std::ofstream(load, std::ios::binary) << before;
        std::vector<std::string> argv = {simPath(), "serial", "--load", load, "--dump", dump, "--stats"};
        argv.insert(argv.end(), f405.begin(), f405.end());
        argv.insert(argv.end(), options.begin(), options.end());
        sim = std::make_unique<ChildProcess>(argv);
        const auto line = sim->readLine();
        return line && line->rfind("PTY ", 0) == 0 ? line->substr(4) : std::string();
    }
    void upload(const std::string& pty, const std::string& image, bool changedOnly, bool readBack = false)
    {
        const std::string path = tempPath("crc_image.bin");
        std::ofstream(path, std::ios::binary) << image;
        auto run = makeSerialRun(loop, pty, RunOperation::Upload);
        recorder.attachAll(*run);
        run->setup().firmwarePath = path;
        run->setup().firmwareKind = ImageKind::Bin;
        run->setup().rawImageAddress = base;
        run->setup().verify = true;
        run->setup().changedOnly = changedOnly;
        run->setup().verifyByReadBack = readBack;
        ASSERT_TRUE(recorder.runToEnd(loop, *run));
    }
    // Ends the simulator: the pages it erased, and its flash in flash.
    uint64_t stopSim()
    {
        sim->signal(SIGTERM);
        uint64_t erased = ~uint64_t{0};
        if (const auto line = sim->waitForLine("STATS ")) {
            std::istringstream words(line->substr(line->find("erased-pages ") + 13));
            words >> erased;
        }
        EXPECT_EQ(sim->stop(), 0);
        flash = readFile(dump);
        return erased;
    }
    bool saw(const std::string& event) const
    {
        return std::find(recorder.events.begin(), recorder.events.end(), event) != recorder.events.end();
    }
    std::vector<std::string> eventsStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const auto& e : recorder.events)
            if (e.rfind(prefix, 0) == 0)
                found.push_back(e);
        return found;
    }

    const std::string dump = tempPath("crc_dump.bin");
    std::string flash;
    EventLoop loop;
    RunRecorder recorder;
    std::unique_ptr<ChildProcess> sim;
};

// The simulator's options for each way to the chip's CRC.
const std::vector<std::string> byGetChecksum = {"--checksum"};
const std::vector<std::string> byCheckProgram = {};

TEST_F(ChipCrcSim, ADamagedFlashByteIsCaughtByEitherWay)
{
    for (const auto& way : {byGetChecksum, byCheckProgram}) {
        SCOPED_TRACE(way.empty() ? "check program" : "GET CHECKSUM");
        recorder = RunRecorder{};
        std::vector<std::string> options = way;
        options.insert(options.end(), {"--fault", "corrupt:0x08004123"});
        const std::string pty = startSim("", options);
        ASSERT_FALSE(pty.empty());
        upload(pty, imageBytes(20000), false);
        EXPECT_EQ(eventsStartingWith("crcDiffered"), std::vector<std::string>{"crcDiffered 0x08004000 3616 sector 1"});
        EXPECT_TRUE(saw("verified failed 0x08004123 crc")) << ::testing::PrintToString(recorder.events);
        EXPECT_EQ(recorder.events.back(), "disconnected failed");
        stopSim();
    }
}

// A chip may acknowledge an erase it did not do (AN3155: a write-protected sector is no
// error). Where the image is blank there, nothing is written; the verify must still see
// the old bytes, whichever way it takes, on a full upload and on a re-flash of what changed.
TEST_F(ChipCrcSim, AnEraseTheChipDidNotDoIsCaught)
{
    std::string image = imageBytes(4 * sector);
    std::fill_n(image.begin() + sector, sector, '\xFF');
    std::string before = image;
    std::fill_n(before.begin() + sector, sector, '\x5A');
    for (const bool changedOnly : {false, true})
        for (const auto& [name, way, readBack] : {std::tuple{"GET CHECKSUM", byGetChecksum, false},
                                                  std::tuple{"check program", byCheckProgram, false},
                                                  std::tuple{"read-back", byGetChecksum, true}}) {
            SCOPED_TRACE(std::string(name) + (changedOnly ? ", changed only" : ", full upload"));
            recorder = RunRecorder{};
            std::vector<std::string> options = way;
            options.insert(options.end(), {"--fault", "erase-ignored:1"});
            const std::string pty = startSim(before, options);
            ASSERT_FALSE(pty.empty());
            upload(pty, image, changedOnly, readBack);
            EXPECT_TRUE(saw(std::string("verified failed 0x08004000") + (readBack ? "" : " crc")))
                << ::testing::PrintToString(recorder.events);
            EXPECT_EQ(recorder.events.back(), "disconnected failed");
            stopSim();
        }
}

struct ChangedCase {
    const char* name;
    // What the chip holds before: from the 64 KiB image (sector 1 of it blank where
    // blankSector1), with these bytes of it changed; beyond the image, old bytes.
    bool blankSector1;
    std::vector<size_t> changedAt;
    std::vector<std::string> way; // the simulator's options: its way to the CRC
    std::string skipped;          // the event that says what was left
    uint64_t erased;
    friend void PrintTo(const ChangedCase& c, std::ostream* os) { *os << c.name; }
};

class ChipChangedOnlySim : public ChipCrcSim, public ::testing::WithParamInterface<ChangedCase> {};

TEST_P(ChipChangedOnlySim, ErasesAndWritesOnlyWhatDiffers)
{
    const ChangedCase& c = GetParam();
    std::string image = imageBytes(4 * sector);
    if (c.blankSector1)
        std::fill_n(image.begin() + sector, sector, '\xFF');
    std::string before = image + std::string(sector, '\x5A'); // sector 4: outside the image
    for (const size_t at : c.changedAt)
        before[at] = static_cast<char>(before[at] ^ 0x21);
    const std::string pty = startSim(before, c.way);
    ASSERT_FALSE(pty.empty());
    upload(pty, image, true);
    EXPECT_EQ(recorder.events.back(), "disconnected ok") << recorder.reason;
    EXPECT_EQ(eventsStartingWith("unchangedSkipped"), std::vector<std::string>{c.skipped});
    EXPECT_EQ(eventsStartingWith("verified"), std::vector<std::string>{"verified ok 0x00000000 crc"});
    EXPECT_EQ(stopSim(), c.erased) << "pages erased";
    EXPECT_TRUE(flash.compare(0, image.size(), image) == 0) << "the flash does not hold the image";
    EXPECT_EQ(flash.substr(4 * sector, sector), std::string(sector, '\x5A')) << "a sector the image leaves was touched";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChipChangedOnlySim,
    ::testing::Values(ChangedCase{"Unchanged", false, {}, byGetChecksum, "unchangedSkipped 4 of 4", 0},
                      ChangedCase{"OneSectorChanged", false, {2 * sector + 77}, byGetChecksum, "unchangedSkipped 3 of 4", 1},
                      ChangedCase{"TwoBytesInTwoSectors", false, {5, 3 * sector + 4095}, byGetChecksum,
                                  "unchangedSkipped 2 of 4", 2},
                      // A blank sector of the image on a chip whose sector is blank already.
                      ChangedCase{"BlankRegionBlank", true, {}, byGetChecksum, "unchangedSkipped 4 of 4", 0},
                      // ... and on a chip that holds something there: erased, nothing written.
                      ChangedCase{"BlankRegionHeldBytes", true, {sector + 100}, byGetChecksum, "unchangedSkipped 3 of 4", 1},
                      ChangedCase{"UnchangedByCheckProgram", false, {}, byCheckProgram, "unchangedSkipped 4 of 4", 0},
                      ChangedCase{"OneSectorChangedByCheckProgram", false, {2 * sector + 77}, byCheckProgram,
                                  "unchangedSkipped 3 of 4", 1},
                      ChangedCase{"BlankRegionHeldBytesByCheckProgram", true, {sector + 100}, byCheckProgram,
                                  "unchangedSkipped 3 of 4", 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
