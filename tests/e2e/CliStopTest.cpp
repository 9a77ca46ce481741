// Stopping the command line with SIGINT or SIGTERM in the middle of an upload, on a
// line slow enough that the signal lands while blocks are being written: the exit code
// of a stopped run, the board put back into its program where the boot lines are
// wired, the batch table's stopped rows, and the ports usable again at once.
#include "CliRun.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <set>

namespace {

using namespace std::chrono_literals;

// Eight KiB at 9600 bit/s take about nine seconds to write: far longer than a stop.
const std::string image(8192, '\x6D');
constexpr const char* slowRate = "9600";
constexpr const char* wiring = "rts=boot0,dtr=!reset";
const std::string writing = "[ WRITE CMD - wait... ]";

std::string writeImage()
{
    const std::string path = tempPath("image.bin");
    std::ofstream(path, std::ios::binary) << image;
    return path;
}

// Reads the program's lines until every one of wanted has been seen; false at the limit.
bool readUntilSeen(ChildProcess& program, std::set<std::string> wanted, Lines& lines,
                   std::chrono::milliseconds limit = 60s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!wanted.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const auto line = left.count() > 0 ? program.readLine(left) : std::nullopt;
        if (!line)
            return false;
        lines.push_back(*line);
        wanted.erase(*line);
    }
    return true;
}

// Signals the program, then reads the rest of its lines and waits for its end.
std::optional<int> stopAndWait(ChildProcess& program, int signal, Lines& lines)
{
    program.signal(signal);
    while (const auto line = program.readLine(10s))
        lines.push_back(*line);
    return program.waitExit(10s);
}

// The board's changes of state printed by the simulator so far.
std::vector<std::string> boardStates(ChildProcess& sim)
{
    std::vector<std::string> states;
    while (const auto line = sim.waitForLine("BOARD ", 500ms))
        states.push_back(line->substr(6));
    return states;
}

struct StopCase {
    const char* name;
    int signal;
    bool wired; // an RFC 2217 server whose DTR and RTS drive the board's reset and BOOT0
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class CliStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(CliStop, ASignalStopsTheUploadAndLeavesTheBoardAndPortReady)
{
    const StopCase& c = GetParam();
    const std::string dump = tempPath("flash.bin");
    std::vector<std::string> simArgs = {simPath(), c.wired ? "rfc2217" : "serial", "--baud", slowRate, "--dump", dump};
    if (c.wired)
        simArgs.insert(simArgs.end(), {"--listen", "127.0.0.1:0", "--boot-lines", wiring});
    ChildProcess sim(simArgs);
    const auto ready = sim.readLine();
    ASSERT_TRUE(ready);
    const std::string port = c.wired ? "rfc2217://" + ready->substr(std::string("RFC2217 ").size()) : ready->substr(4);
    std::vector<std::string> link = {cliPath(), "--port", port, "--baud", slowRate};
    if (c.wired)
        link.insert(link.end(), {"--boot-lines", wiring});

    std::vector<std::string> upload = link;
    // The ROM bootloader's writes, one block at a time (the flasher has frames of the whole
    // small image in the chip at once; its stop is CliFlasherTest's).
    upload.insert(upload.end(), {"upload", writeImage(), "--no-flasher"});
    ChildProcess cli(upload);
    Lines lines;
    ASSERT_TRUE(readUntilSeen(cli, {writing}, lines)) << testing::PrintToString(lines);
    const auto signalled = std::chrono::steady_clock::now();
    EXPECT_EQ(stopAndWait(cli, c.signal, lines), 1) << "a stopped run exits as one that did not complete";
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 5s) << "the stop waited for the upload";
    EXPECT_EQ(lines.back(), "[ DISCONNECTED ]") << testing::PrintToString(lines);
    if (c.wired) {
        // Into the bootloader for the upload; BOOT0 low and a reset after the stop.
        const std::vector<std::string> expected = {"reset", "bootloader", "reset", "application"};
        EXPECT_EQ(boardStates(sim), expected);
    }

    // The port is free again: the next run opens it and the target answers.
    std::vector<std::string> get = link;
    get.push_back("get");
    ChildProcess again(get);
    Lines againLines;
    while (const auto line = again.readLine(30s))
        againLines.push_back(*line);
    EXPECT_EQ(again.waitExit(10s), 0) << testing::PrintToString(againLines);

    ASSERT_EQ(sim.stop(SIGTERM), 0);
    EXPECT_TRUE(readFile(dump).substr(0, image.size()) != image) << "the whole image was written: no stop mid-upload";
}

INSTANTIATE_TEST_SUITE_P(Signals, CliStop,
                         ::testing::Values(StopCase{"InterruptOnSerial", SIGINT, false},
                                           StopCase{"TerminateOnSerial", SIGTERM, false},
                                           StopCase{"InterruptWithBootLines", SIGINT, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The table's row of a target: "<name>  <chip id>  <time>  <result>".
std::string rowOf(const Lines& lines, const std::string& name)
{
    for (const std::string& line : lines)
        if (line.rfind(name + " ", 0) == 0 && line.find(" s  ") != std::string::npos)
            return line;
    return {};
}

TEST(CliStopBatch, AnInterruptStopsEveryRunningTargetAndTheTableShowsWhichHadFinished)
{
    ChildProcess slowFleet({simPath(), "serial", "--baud", slowRate, "--count", "2"});
    std::vector<std::string> slow;
    for (int i = 0; i < 2; ++i)
        if (const auto line = slowFleet.waitForLine("PTY "))
            slow.push_back(line->substr(4));
    ASSERT_EQ(slow.size(), 2u);
    std::unique_ptr<ChildProcess> fastSim;
    const std::string fast = startSerialSim(fastSim);
    ASSERT_FALSE(fast.empty());

    ChildProcess cli({cliPath(), "--port", slow[0], "--port", slow[1], "--port", fast, "--baud", slowRate, "upload",
                      writeImage()});
    Lines lines;
    ASSERT_TRUE(readUntilSeen(cli, {slow[0] + ": " + writing, slow[1] + ": " + writing, fast + ": [ DISCONNECTED ]"},
                              lines))
        << testing::PrintToString(lines);
    EXPECT_EQ(stopAndWait(cli, SIGINT, lines), 1);
    EXPECT_NE(rowOf(lines, fast).find("  ok"), std::string::npos) << testing::PrintToString(lines);
    for (const std::string& pty : slow) {
        EXPECT_NE(rowOf(lines, pty).find("FAILED: stopped"), std::string::npos) << testing::PrintToString(lines);
        EXPECT_NE(std::find(lines.begin(), lines.end(), pty + ": [ DISCONNECTED ]"), lines.end());
    }

    // Both ports are free again.
    const CliResult again = runCli({"--port", slow[0], "--port", slow[1], "get"});
    EXPECT_EQ(again.exitCode, 0) << testing::PrintToString(again.lines);
}

} // namespace
