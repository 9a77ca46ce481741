// Serial runs that put a simulated board into its bootloader through its boot lines
// and leave it running its program, for each way BOOT0 and reset may be wired.
#include "ChildProcess.h"
#include "LinkSettings.h"
#include "RunRecorder.h"
#include "SimModemLines.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

struct Board {
    std::unique_ptr<ChildProcess> sim;
    std::string pty;
    std::string lines;
};

Board startBoard(const std::string& wiring, std::vector<std::string> options = {})
{
    options.insert(options.begin(), {simPath(), "serial", "--boot-lines", wiring});
    Board board;
    board.sim = std::make_unique<ChildProcess>(options);
    if (const auto pty = board.sim->waitForLine("PTY "))
        board.pty = pty->substr(4);
    if (const auto lines = board.sim->waitForLine("LINES "))
        board.lines = lines->substr(6);
    return board;
}

// The board's changes of state printed so far.
std::vector<std::string> boardStates(ChildProcess& sim)
{
    std::vector<std::string> states;
    while (const auto line = sim.waitForLine("BOARD ", std::chrono::milliseconds(300)))
        states.push_back(line->substr(6));
    return states;
}

std::shared_ptr<CommandRun> wiredRun(EventLoop& loop, const Board& board, const std::string& wiring, RunOperation command)
{
    LinkSettings link;
    link.port = board.pty;
    link.baud = "115200";
    std::string error;
    link.bootLines = parseBootLines(wiring, error).value_or(BootLineWiring{});
    link.modemLines = std::make_shared<SimModemLines>(board.lines);
    auto run = CommandRun::create(loop);
    run->setLinkFactory(makeLinkFactory(link));
    run->setup().command = command;
    run->setup().flasher = false;
    return run;
}

// An upload of image at the flash's start, verified, through the board's lines.
std::shared_ptr<CommandRun> wiredUpload(EventLoop& loop, const Board& board, const std::string& wiring,
                                        const std::string& image)
{
    auto run = wiredRun(loop, board, wiring, RunOperation::Upload);
    run->setup().firmwarePath = image;
    run->setup().firmwareKind = ImageKind::Bin;
    run->setup().rawImageAddress = 0x08000000;
    run->setup().verify = true;
    return run;
}

class BootLinesWiring : public ::testing::TestWithParam<const char*> {};

TEST_P(BootLinesWiring, UploadEntersTheBootloaderWritesVerifiesAndLeavesTheProgramRunning)
{
    const std::string image = tempPath("image.bin");
    const std::string dump = tempPath("dump.bin");
    const std::string bytes(3000, '\x5C');
    std::ofstream(image, std::ios::binary) << bytes;
    Board board = startBoard(GetParam(), {"--dump", dump, "--page-erase-ms", "1"});
    ASSERT_FALSE(board.lines.empty());

    EventLoop loop;
    RunRecorder recorder;
    auto run = wiredUpload(loop, board, GetParam(), image);
    recorder.attachAll(*run);
    ASSERT_TRUE(recorder.runToEnd(loop, *run));
    EXPECT_EQ(recorder.events.back(), "disconnected ok") << ::testing::PrintToString(recorder.events);
    EXPECT_NE(std::find(recorder.events.begin(), recorder.events.end(), "verified ok 0x00000000 crc"),
              recorder.events.end());

    const std::vector<std::string> states = boardStates(*board.sim);
    const std::vector<std::string> expected = {"reset", "bootloader", "reset", "application"};
    EXPECT_EQ(states, expected);
    ASSERT_EQ(board.sim->stop(), 0);
    std::ifstream in(dump, std::ios::binary);
    const std::string flash((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(flash.substr(0, bytes.size()), bytes);
}

INSTANTIATE_TEST_SUITE_P(Wirings, BootLinesWiring,
                         ::testing::Values("rts=boot0,dtr=!reset", "rts-boot0-dtr-reset", "dtr-boot0-rts-reset",
                                           "rts=!boot0,dtr=reset", "dtr=!boot0,rts=!reset"),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// A chip that the check program's reset left running its application (BOOT0 let go) is
// reset into its bootloader by the lines, and the upload ends verified.
TEST(BootLines, BringTheChipBackWhereTheCheckProgramsResetDidNot)
{
    const std::string wiring = "rts=boot0,dtr=!reset";
    const std::string image = tempPath("image.bin");
    const std::string bytes(3000, '\x3A');
    std::ofstream(image, std::ios::binary) << bytes;
    Board board = startBoard(wiring, {"--fault", "reset-to-application", "--page-erase-ms", "1"});
    ASSERT_FALSE(board.lines.empty());

    EventLoop loop;
    RunRecorder recorder;
    auto run = wiredUpload(loop, board, wiring, image);
    recorder.attachAll(*run);
    ASSERT_TRUE(recorder.runToEnd(loop, *run));
    EXPECT_EQ(recorder.events.back(), "disconnected ok") << ::testing::PrintToString(recorder.events);
    EXPECT_NE(std::find(recorder.events.begin(), recorder.events.end(), "verified ok 0x00000000 crc"),
              recorder.events.end())
        << ::testing::PrintToString(recorder.events);
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "connected"), 1);
    ASSERT_EQ(board.sim->stop(), 0);
}

TEST(BootLines, WithoutTheLinesABoardRunningItsProgramDoesNotAnswer)
{
    Board board = startBoard("rts=boot0,dtr=!reset");
    ASSERT_FALSE(board.pty.empty());
    EventLoop loop;
    RunRecorder recorder;
    auto run = makeSerialRun(loop, board.pty, RunOperation::Get);
    recorder.attach(*run);
    ASSERT_TRUE(recorder.runToEnd(loop, *run));
    const std::vector<std::string> expected = {"connecting", "linkOpened Ok", "connectTimedOut",
                                               "disconnected failed"};
    EXPECT_EQ(recorder.events, expected);
    EXPECT_TRUE(boardStates(*board.sim).empty());
}

TEST(BootLines, ResetAndBoot0CommandsDriveTheirLinesAlone)
{
    Board board = startBoard("rts=boot0,dtr=!reset");
    ASSERT_FALSE(board.lines.empty());
    EventLoop loop;
    for (const RunOperation command : {RunOperation::Boot0High, RunOperation::HardReset, RunOperation::Boot0Low, RunOperation::HardReset}) {
        RunRecorder recorder;
        auto run = wiredRun(loop, board, "rts=boot0,dtr=!reset", command);
        recorder.attach(*run);
        ASSERT_TRUE(recorder.runToEnd(loop, *run));
        EXPECT_EQ(recorder.events.back(), "disconnected ok");
    }
    const std::vector<std::string> expected = {"reset", "bootloader", "reset", "application"};
    EXPECT_EQ(boardStates(*board.sim), expected);
}

} // namespace
