// Uploads into simulated chips of each kind of flash: only the pages the image
// touches are erased, everything else stays as it was, and verify reads it back.
#include "ChildProcess.h"
#include "DeviceTable.h"
#include "HexWriter.h"
#include "RunRecorder.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

constexpr uint32_t base = 0x08000000;

using Segments = std::vector<std::pair<uint32_t, size_t>>; // offset from the flash start, size

struct ChipCase {
    const char* name;
    const char* chip;
    Segments segments;
    bool fits;
    friend void PrintTo(const ChipCase& c, std::ostream* os) { *os << c.name; }
};

// What the flash held before: never 0xFF, so that an erase shows.
char oldByte(size_t offset) { return static_cast<char>(offset % 251); }
char imageByte(size_t offset) { return static_cast<char>(offset * 13 + 1); }

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ChipSim : public ::testing::Test {
protected:
    std::string startSim(std::vector<std::string> options)
    {
        std::vector<std::string> argv = {simPath(), "serial"};
        argv.insert(argv.end(), options.begin(), options.end());
        sim = std::make_unique<ChildProcess>(argv);
        const auto line = sim->readLine();
        return line && line->rfind("PTY ", 0) == 0 ? line->substr(4) : std::string();
    }
    std::shared_ptr<CommandRun> serialRun(const std::string& port, RunOperation command, const std::string& baud = "115200")
    {
        auto run = makeSerialRun(loop, port, command, baud);
        recorder.attachAll(*run);
        return run;
    }
    bool saw(const std::string& event) const
    {
        return std::find(recorder.events.begin(), recorder.events.end(), event) != recorder.events.end();
    }

    EventLoop loop;
    RunRecorder recorder;
    std::unique_ptr<ChildProcess> sim;
};

class ChipUpload : public ChipSim, public ::testing::WithParamInterface<ChipCase> {};

TEST_P(ChipUpload, ErasesOnlyThePagesTheImageTouches)
{
    const ChipCase& c = GetParam();
    const Devices::DeviceInfo* chip = Devices::findDevice(static_cast<uint16_t>(std::stoul(c.chip, nullptr, 16)));
    ASSERT_NE(chip, nullptr);
    const uint32_t flashSize = chip->flash.size();
    const std::string before = tempPath("before.bin");
    const std::string dump = tempPath("dump.bin");
    const std::string hex = tempPath("image.hex");

    std::string flash(flashSize, '\0');
    for (size_t i = 0; i < flash.size(); ++i)
        flash[i] = oldByte(i);
    std::ofstream(before, std::ios::binary) << flash;
    std::string text;
    for (const auto& [offset, size] : c.segments) {
        std::string bytes;
        for (size_t i = 0; i < size; ++i)
            bytes += imageByte(offset + i);
        const std::string part = HexFile::formatHexText(base + offset, bytes);
        text += part.substr(0, part.rfind(':')); // without its end-of-file record
    }
    std::ofstream(hex, std::ios::binary) << text << ":00000001FF\r\n";

    const std::string pty = startSim({"--chip", c.chip, "--flash-kb", std::to_string(flashSize / 1024), "--load", before,
                                      "--dump", dump, "--page-erase-ms", "1"});
    ASSERT_FALSE(pty.empty());
    auto run = serialRun(pty, RunOperation::Upload);
    run->setup().firmwarePath = hex;
    run->setup().firmwareKind = ImageKind::Hex;
    run->setup().rawImageAddress = base;
    run->setup().verify = true;
    ASSERT_TRUE(recorder.runToEnd(loop, *run));
    ASSERT_EQ(sim->stop(), 0);
    const std::string after = readFile(dump);
    ASSERT_EQ(after.size(), flash.size());

    if (!c.fits) {
        EXPECT_EQ(recorder.events.back(), "disconnected failed");
        EXPECT_TRUE(after == flash) << "the flash changed although the image was refused";
        return;
    }
    // By the check program's CRC, or for an image smaller than it by reading back.
    EXPECT_TRUE(saw("verified ok 0x00000000 crc") || saw("verified ok 0x00000000"))
        << ::testing::PrintToString(recorder.events);
    EXPECT_EQ(recorder.events.back(), "disconnected ok");
    // Expected: every page the image touches erased and holding the image (widened to the
    // chip's program unit with 0xFF); every other page as it was.
    std::vector<bool> inImage(flashSize, false);
    std::vector<bool> padding(flashSize, false);
    const size_t unit = chip->programUnit;
    for (const auto& [offset, size] : c.segments) {
        std::fill_n(inImage.begin() + static_cast<long>(offset), size, true);
        const size_t first = offset / unit * unit;
        std::fill(padding.begin() + static_cast<long>(first),
                  padding.begin() + static_cast<long>((offset + size + unit - 1) / unit * unit), true);
    }
    std::string expected = flash;
    for (const Devices::Page& page : Devices::pagesOf(*chip, flashSize)) {
        const size_t first = page.address - base;
        if (std::none_of(inImage.begin() + static_cast<long>(first), inImage.begin() + static_cast<long>(first + page.size),
                         [](bool b) { return b; }))
            continue;
        for (size_t i = first; i < first + page.size; ++i)
            expected[i] = inImage[i] ? imageByte(i) : padding[i] ? '\xFF' : static_cast<char>(chip->erasedByte);
    }
    const auto differ = std::mismatch(after.begin(), after.end(), expected.begin());
    EXPECT_TRUE(differ.first == after.end()) << "flash differs at offset 0x" << std::hex << (differ.first - after.begin());
}

INSTANTIATE_TEST_SUITE_P(
    Images, ChipUpload,
    ::testing::Values(
        // STM32F10x medium-density: 1 KB pages, ERASE 0x43.
        ChipCase{"F1AtTheStart", "0x410", {{0, 3000}}, true},
        ChipCase{"F1InTheMiddle", "0x410", {{0x10400, 1024}}, true},
        ChipCase{"F1Segments", "0x410", {{0, 100}, {0x3FF0, 32}}, true},
        ChipCase{"F1TooLarge", "0x410", {{0, 129 * 1024}}, false},
        // STM32G07x: 2 KB pages.
        ChipCase{"G0AtTheStart", "0x460", {{0, 5000}}, true},
        ChipCase{"G0InTheMiddle", "0x460", {{0x10000, 2048}}, true},
        ChipCase{"G0Segments", "0x460", {{0x800, 4}, {0x1F800, 8}}, true},
        ChipCase{"G0TooLarge", "0x460", {{0, 16}, {0x20000, 4}}, false},
        // STM32F405: 16, 64 and 128 KB sectors.
        ChipCase{"F4AtTheStart", "0x413", {{0, 20 * 1024}}, true},
        ChipCase{"F4InTheMiddle", "0x413", {{0x20000, 100}}, true},
        ChipCase{"F4Segments", "0x413", {{0xFFF0, 32}, {0xE0000, 4}}, true},
        ChipCase{"F4TooLarge", "0x413", {{0, 1024 * 1024 + 4}}, false},
        // STM32L05x: 128-byte pages, no mass erase.
        ChipCase{"L0AtTheStart", "0x417", {{0, 300}}, true},
        ChipCase{"L0InTheMiddle", "0x417", {{0x8000, 128}}, true},
        ChipCase{"L0Segments", "0x417", {{0x70, 32}, {0xFF80, 128}}, true},
        ChipCase{"L0TooLarge", "0x417", {{0xFFFC, 8}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChipSim, FlashEraseWithoutMassEraseErasesEveryPage)
{
    const std::string before = tempPath("before.bin");
    const std::string dump = tempPath("erased.bin");
    std::ofstream(before, std::ios::binary) << std::string(64 * 1024, '\x5A');
    const std::string pty = startSim({"--chip", "0x417", "--load", before, "--dump", dump, "--page-erase-ms", "0"});
    auto run = serialRun(pty, RunOperation::Erase);
    ASSERT_TRUE(recorder.runToEnd(loop, *run));
    EXPECT_EQ(recorder.events.back(), "disconnected ok");
    ASSERT_EQ(sim->stop(), 0);
    const std::string after = readFile(dump);
    ASSERT_EQ(after.size(), 64u * 1024);
    EXPECT_EQ(after.find_first_not_of('\x00'), std::string::npos) << "L0 flash erases to 0x00";
}

TEST_F(ChipSim, UploadAtTheSlowestBitRateWaitsForTheBlockToArrive)
{
    // A full block takes 2.4 s on the line at 1200 bit/s, longer than the wait for its ACK alone.
    const std::string image = tempPath("image.bin");
    const std::string dump = tempPath("dump.bin");
    std::ofstream(image, std::ios::binary) << std::string(256, '\x42');
    const std::string pty = startSim({"--chip", "0x460", "--baud", "1200", "--dump", dump, "--page-erase-ms", "1"});
    auto run = serialRun(pty, RunOperation::Upload, "1200");
    run->setup().firmwarePath = image;
    run->setup().firmwareKind = ImageKind::Bin;
    run->setup().rawImageAddress = base;
    ASSERT_TRUE(recorder.runToEnd(loop, *run));
    EXPECT_EQ(recorder.events.back(), "disconnected ok") << ::testing::PrintToString(recorder.events);
    ASSERT_EQ(sim->stop(), 0);
    EXPECT_EQ(readFile(dump).substr(0, 257), std::string(256, '\x42') + '\xFF');
}

TEST_F(ChipSim, VerifyCatchesAByteTheFlashGotWrong)
{
    const std::string image = tempPath("image.bin");
    std::ofstream(image, std::ios::binary) << std::string(1000, '\x42');
    const std::string pty = startSim({"--chip", "0x460", "--fault", "corrupt:0x08000123"});
    auto run = serialRun(pty, RunOperation::Upload);
    run->setup().firmwarePath = image;
    run->setup().firmwareKind = ImageKind::Bin;
    run->setup().rawImageAddress = base;
    run->setup().verify = true;
    run->setup().autoStart = true;
    ASSERT_TRUE(recorder.runToEnd(loop, *run));
    const std::vector<std::string> tail(recorder.events.end() - 3, recorder.events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"writeEnded ok", "verified failed 0x08000123", "disconnected failed"}));
}

} // namespace
