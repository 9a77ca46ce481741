// Command runs against the simulated target, over a pseudo-terminal and over
// loopback UDP through a simulated bridge module.
#include "ChildProcess.h"
#include "LinkSettings.h"
#include "LoopbackTcp.h"
#include "RunRecorder.h"
#include "SerialPort.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

std::string hexOf(const std::string& text)
{
    std::string out;
    char byte[4];
    for (unsigned char c : text) {
        std::snprintf(byte, sizeof byte, "%s%02X", out.empty() ? "" : " ", c);
        out += byte;
    }
    return out;
}

const std::string getText = "[ACK] 0B 31 00 01 02 11 21 31 44 63 73 82 92 [ACK] ";

class EngineSim : public ::testing::Test {
protected:
    std::string startSerialSim(std::vector<std::string> options = {})
    {
        std::vector<std::string> argv = {simPath(), "serial"};
        argv.insert(argv.end(), options.begin(), options.end());
        sim = std::make_unique<ChildProcess>(argv);
        const auto line = sim->readLine();
        if (!line || line->rfind("PTY ", 0) != 0)
            return {};
        return line->substr(4);
    }
    void startWifiSim(std::vector<std::string> options = {})
    {
        std::vector<std::string> argv = {simPath(), "wifi", "--ip", "127.0.0.2", "--data-port", "8899",
                                         "--kind", "at", "--trace"};
        argv.insert(argv.end(), options.begin(), options.end());
        sim = std::make_unique<ChildProcess>(argv);
        ASSERT_TRUE(sim->waitForLine("MODULE"));
    }
    std::shared_ptr<CommandRun> serialRun(const std::string& port, RunOperation command)
    {
        auto run = makeSerialRun(loop, port, command);
        recorder.attach(*run);
        return run;
    }
    std::shared_ptr<CommandRun> wifiRun(RunOperation command)
    {
        auto run = CommandRun::create(loop);
        LinkSettings link;
        link.kind = LinkSettings::Kind::BridgeModule;
        link.localIp = "127.0.0.1";
        link.remoteIp = "127.0.0.2";
        link.remotePort = "8899";
        run->setLinkFactory(makeLinkFactory(link));
        run->setup().command = command;
        run->setup().flasher = false; // the module's progress before each WRITE MEMORY
        recorder.attach(*run);
        return run;
    }
    void runToEnd(CommandRun& run) { ASSERT_TRUE(recorder.runToEnd(loop, run)); }
    // The datagrams the module received, "cmd ..." or "data ...", in order, up to
    // the count-th one equal to last.
    std::vector<std::string> traceUntil(const std::string& last, int count)
    {
        std::vector<std::string> trace;
        while (auto line = sim->waitForLine("TRACE ", std::chrono::seconds(5))) {
            trace.push_back(line->substr(6));
            if (trace.back() == last && --count == 0)
                break;
        }
        return trace;
    }

    EventLoop loop;
    RunRecorder recorder;
    std::unique_ptr<ChildProcess> sim;
};

TEST_F(EngineSim, SerialGetRunReadsTheCommandList)
{
    const std::string pty = startSerialSim();
    ASSERT_FALSE(pty.empty());
    auto run = serialRun(pty, RunOperation::Get);
    runToEnd(*run);
    const std::vector<std::string> expected = {"connecting", "linkOpened Ok", "connected", "commandList ok 44 " + getText,
                                               "disconnected ok"};
    EXPECT_EQ(recorder.events, expected);
}

TEST_F(EngineSim, SerialIdAndVersionRuns)
{
    const std::string pty = startSerialSim({"--chip", "0x410"});
    auto id = serialRun(pty, RunOperation::GetId);
    runToEnd(*id);
    EXPECT_EQ(recorder.events.at(3), "chipId ok 410 [ACK] 01 04 10 [ACK] ");
    recorder = RunRecorder{};
    auto version = serialRun(pty, RunOperation::GetVersion);
    runToEnd(*version);
    EXPECT_EQ(recorder.events.at(3), "bootloaderVersion ok [ACK] 31 00 00 [ACK] ");
}

struct SimEraseCase {
    const char* name;
    const char* eraseOffered;
    friend void PrintTo(const SimEraseCase& c, std::ostream* os) { *os << c.name; }
};

class EngineSimErase : public EngineSim, public ::testing::WithParamInterface<SimEraseCase> {};

TEST_P(EngineSimErase, EraseLeavesTheFlashErased)
{
    const std::string image = tempPath("load.bin");
    const std::string dump = tempPath("dump.bin");
    std::ofstream(image, std::ios::binary) << std::string(4096, '\x5A');
    const std::string pty = startSerialSim({"--erase", GetParam().eraseOffered, "--flash-kb", "64", "--page-size",
                                            "1024", "--load", image, "--dump", dump, "--page-erase-ms", "1"});
    auto run = serialRun(pty, RunOperation::Erase);
    runToEnd(*run);
    const std::vector<std::string> tail(recorder.events.end() - 3, recorder.events.end());
    const std::vector<std::string> expected = {"eraseStarted ok", "eraseEnded ok", "disconnected ok"};
    EXPECT_EQ(tail, expected);
    EXPECT_GT(recorder.lastEraseTime, 0);
    ASSERT_EQ(sim->stop(), 0);
    std::ifstream in(dump, std::ios::binary);
    const std::string flash((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(flash.size(), 64u * 1024u);
    EXPECT_EQ(flash.find_first_not_of('\xFF'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Offered, EngineSimErase,
                         ::testing::Values(SimEraseCase{"Standard", "0x43"}, SimEraseCase{"Extended", "0x44"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineSim, BusyOrMissingPortIsRefused)
{
    const std::string pty = startSerialSim();
    SerialPort holder;
    holder.connect(pty);
    ASSERT_TRUE(holder.lastResult().ok());
    for (const std::string& port : {pty, std::string("/dev/ttyNOSUCHPORT7")}) {
        SCOPED_TRACE(port);
        recorder = RunRecorder{};
        auto run = serialRun(port, RunOperation::Get);
        LinkSettings link;
        link.port = port;
        link.serialTiming.openRetryMs = 1;
        run->setLinkFactory(makeLinkFactory(link));
        runToEnd(*run);
        const std::vector<std::string> expected = {"connecting", "linkOpened Refused", "disconnected failed"};
        EXPECT_EQ(recorder.events, expected);
    }
}

// A network serial server that answers the synchronisation and the first bytes of GET,
// then closes: the run says the server closed the connection, not that the target was silent.
TEST_F(EngineSim, AServerThatClosesMidReplyIsNamedAsTheReason)
{
    int port = 0;
    const int listener = listenOnLoopback(port);
    ASSERT_GE(listener, 0);
    std::thread server([listener] {
        const int peer = ::accept(listener, nullptr, nullptr);
        char frame[2];
        if (peer >= 0 && ::recv(peer, frame, 1, MSG_WAITALL) == 1 && ::send(peer, "\x79", 1, 0) == 1 &&
            ::recv(peer, frame, 2, MSG_WAITALL) == 2)
            ::send(peer, "\x79\x0B\x31", 3, 0);
        ::close(peer);
    });
    auto run = CommandRun::create(loop);
    LinkSettings link;
    link.port = "tcp://127.0.0.1:" + std::to_string(port);
    run->setLinkFactory(makeLinkFactory(link));
    run->setup().command = RunOperation::GetId;
    recorder.attach(*run);
    runToEnd(*run);
    server.join();
    ::close(listener);
    EXPECT_EQ(recorder.result.kind, RunResult::Kind::TargetFailed);
    EXPECT_EQ(recorder.result.text, link.port + " was closed by the server");
}

TEST_F(EngineSim, WifiGetRunFramesTheCommandWithBoot0AndReset)
{
    startWifiSim();
    auto run = wifiRun(RunOperation::Get);
    runToEnd(*run);
    const std::vector<std::string> expectedEvents = {"connecting", "linkOpened Ok", "connected",
                                                     "commandList ok 44 " + getText, "disconnected ok"};
    EXPECT_EQ(recorder.events, expectedEvents);

    const std::string boot0High = "cmd 41 54 2B 42 4F 4F 54 30 5F 48 49 3F 0D";
    const std::string boot0Low = "cmd 41 54 2B 42 4F 4F 54 30 5F 4C 4F 3F 0D";
    const std::string reset = "cmd 41 54 2B 52 53 54 3F 0D";
    // 0x7F is repeated until the target answers; fold the repeats.
    std::vector<std::string> folded;
    for (const auto& t : traceUntil(reset, 2))
        if (t != "data 7F" || folded.empty() || folded.back() != "data 7F")
            folded.push_back(t);
    const std::vector<std::string> expected = {boot0High, reset, "data 7F", "data 00 FF", "data 02 FD",
                                               "data 00 FF", boot0Low, reset};
    EXPECT_EQ(folded, expected);
}

TEST_F(EngineSim, WifiRunWhoseTargetNeverAnswersLeavesItRunningItsProgram)
{
    startWifiSim({"--fault", "silent"});
    auto run = wifiRun(RunOperation::Get);
    runToEnd(*run);
    EXPECT_EQ(recorder.events.back(), "disconnected failed");
    const std::vector<std::string> trace = traceUntil("cmd " + hexOf("AT+RST?\r"), 2);
    ASSERT_GE(trace.size(), 3u);
    const std::vector<std::string> tail(trace.end() - 3, trace.end());
    const std::vector<std::string> expected = {"data 7F", "cmd " + hexOf("AT+BOOT0_LO?\r"), "cmd " + hexOf("AT+RST?\r")};
    EXPECT_EQ(tail, expected);
}

TEST_F(EngineSim, WifiLineCommandSendsOnlyItsText)
{
    startWifiSim();
    auto run = wifiRun(RunOperation::Boot0Low);
    runToEnd(*run);
    const std::vector<std::string> expectedEvents = {"connecting", "disconnected ok"};
    EXPECT_EQ(recorder.events, expectedEvents);
    const auto line = sim->waitForLine("TRACE ", std::chrono::seconds(5));
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "TRACE cmd 41 54 2B 42 4F 4F 54 30 5F 4C 4F 3F 0D");
}

TEST_F(EngineSim, WifiRunBringsTheTargetBackIntoItsBootloaderAfterGo)
{
    startWifiSim();
    auto go = wifiRun(RunOperation::Go);
    runToEnd(*go);
    EXPECT_EQ(recorder.events.at(recorder.events.size() - 2), "goEnded ok");
    recorder = RunRecorder{};
    auto again = wifiRun(RunOperation::Get);
    runToEnd(*again);
    EXPECT_EQ(recorder.events.at(recorder.events.size() - 2), "commandList ok 44 " + getText);
}

TEST_F(EngineSim, WifiUploadShowsProgressOnTheModuleBeforeEachBlock)
{
    const std::string image = tempPath("image.bin");
    std::ofstream(image, std::ios::binary) << std::string(1000, '\x42');
    startWifiSim();
    auto run = wifiRun(RunOperation::Upload);
    run->setup().firmwarePath = image;
    run->setup().firmwareKind = ImageKind::Bin;
    run->setup().rawImageAddress = 0x08000000;
    runToEnd(*run);
    EXPECT_EQ(recorder.events.back(), "disconnected ok");
    // Progress texts and the WRITE MEMORY frames that follow them, in order.
    std::vector<std::string> seen;
    for (const auto& t : traceUntil("cmd " + hexOf("AT+RST?\r"), 2)) {
        if (t.rfind("cmd " + hexOf("AT+PROGBARPR="), 0) == 0)
            seen.push_back(t);
        else if (t.rfind("data ", 0) == 0 && t.size() > 40 && !seen.empty() && seen.back() != "block")
            seen.push_back("block"); // the data frame after a progress text (the erase list comes before any)
    }
    const std::vector<std::string> expected = {
        "cmd " + hexOf("AT+PROGBARPR=26,0"), "block", "cmd " + hexOf("AT+PROGBARPR=51,0"), "block",
        "cmd " + hexOf("AT+PROGBARPR=77,0"), "block", "cmd " + hexOf("AT+PROGBARPR=100,0"), "block"};
    EXPECT_EQ(seen, expected);
}

} // namespace
