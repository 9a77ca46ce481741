// The check program's client against the simulator, which runs the real check program
// on an emulated core: over a pseudo-terminal, a bridge module and an RFC 2217 server,
// with a hardware watchdog, and with the faults the client must survive or report.
#include "CheckProgramWay.h"
#include "ChildProcess.h"
#include "ChipCrc.h"
#include "LinkSettings.h"
#include "RunRecorder.h"
#include "StepOnChipIdentified.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

constexpr uint32_t flashStart = 0x08000000;
constexpr uint32_t imageSize = 64 * 1024;

std::string pattern(size_t n)
{
    std::string bytes;
    for (size_t i = 0; i < n; ++i)
        bytes += static_cast<char>((i * 53 + 11) ^ (i >> 10));
    return bytes;
}

uint32_t crcOfBytes(const std::string& bytes)
{
    return chipCrc32(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

enum class Link { Serial, Module, Rfc2217 };

struct NoteCollector : RunObserver {
    void debugNote(const std::string& note) override { text += note + "\n"; }
    std::string text;
};

struct SimCase {
    const char* name;
    Link link;
    std::vector<std::string> options; // besides --load and --baud
    bool crcComes;
    bool comesBack;
    const char* reason; // in the run's error; "": the run succeeds
    const char* note = ""; // in a debug note of the run
};

void PrintTo(const SimCase& c, std::ostream* os) { *os << c.name; }

class CheckProgramSim : public testing::TestWithParam<SimCase> {
protected:
    std::shared_ptr<CommandRun> startRun(const SimCase& c, const std::string& flashFile)
    {
        const char* front = c.link == Link::Module ? "wifi" : c.link == Link::Rfc2217 ? "rfc2217" : "serial";
        std::vector<std::string> argv = {simPath(), front, "--load", flashFile, "--baud", "115200"};
        if (c.link == Link::Module)
            argv.insert(argv.end(), {"--ip", "127.0.0.2", "--data-port", "8899", "--kind", "at"});
        if (c.link == Link::Rfc2217)
            argv.insert(argv.end(), {"--listen", "127.0.0.1:0"});
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        sim = std::make_unique<ChildProcess>(argv);
        const auto ready = sim->readLine();
        if (!ready)
            return nullptr;
        LinkSettings link;
        link.baud = "115200";
        if (c.link == Link::Module) {
            link.kind = LinkSettings::Kind::BridgeModule;
            link.localIp = "127.0.0.1";
            link.remoteIp = "127.0.0.2";
            link.remotePort = "8899";
        } else {
            // "PTY /dev/pts/N" or "RFC2217 127.0.0.1:P"
            const std::string where = ready->substr(ready->find(' ') + 1);
            link.port = c.link == Link::Rfc2217 ? "rfc2217://" + where : where;
        }
        auto run = CommandRun::create(loop);
        run->setLinkFactory(makeLinkFactory(link));
        run->setup().command = RunOperation::GetId;
        // Lost answers are waited for less long than on a real chip; the simulated one
        // answers a 64 KiB CRC within about 60 ms of its time.
        BootTiming timing;
        timing.programAnswerMs = 400;
        timing.syncAttempts = 5;
        run->setup().timing = timing;
        recorder.attachAll(*run);
        return run;
    }

    EventLoop loop;
    RunRecorder recorder;
    std::unique_ptr<ChildProcess> sim;
};

TEST_P(CheckProgramSim, GivesTheChipsCrcAndLeavesItInItsBootloader)
{
    const SimCase& c = GetParam();
    const std::string image = pattern(imageSize);
    const std::string flashFile = tempPath("flash.bin");
    std::ofstream(flashFile, std::ios::binary) << image;
    auto run = startRun(c, flashFile);
    ASSERT_NE(run, nullptr) << "the simulator did not start";

    std::optional<uint32_t> crc;
    bool cameBack = false;
    auto notes = std::make_shared<NoteCollector>();
    run->addObserver(notes);
    const Devices::DeviceInfo& chip = *Devices::findDevice(0x413);
    run->addObserver(std::make_shared<StepOnChipIdentified>([&, raw = run.get()] {
        CheckProgramWay way(*raw, chip);
        crc = way.crcOf(flashStart, imageSize);
        cameBack = way.finish();
    }));
    ASSERT_TRUE(recorder.runToEnd(loop, *run));

    EXPECT_EQ(crc.has_value(), c.crcComes) << recorder.result.text;
    if (crc) {
        EXPECT_EQ(*crc, crcOfBytes(image));
    }
    EXPECT_EQ(cameBack, c.comesBack) << recorder.result.text;
    EXPECT_NE(notes->text.find(c.note), std::string::npos) << notes->text;
    if (std::string(c.reason).empty()) {
        EXPECT_TRUE(recorder.result.ok()) << recorder.result.text;
    } else {
        EXPECT_EQ(recorder.result.kind, RunResult::Kind::TargetFailed);
        EXPECT_NE(recorder.result.text.find(c.reason), std::string::npos) << recorder.result.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckProgramSim,
    testing::Values(
        SimCase{"OverAPseudoTerminal", Link::Serial, {}, true, true, ""},
        SimCase{"ThroughABridgeModule", Link::Module, {}, true, true, ""},
        SimCase{"ThroughAnRfc2217Server", Link::Rfc2217, {}, true, true, ""},
        SimCase{"OnTheSecondOfTheBootloadersUsarts", Link::Serial, {"--usart", "2"}, true, true, ""},
        SimCase{"UnderAHardwareWatchdogShorterThanTheCrc", Link::Serial, {"--hw-watchdog", "20"}, true, true, ""},
        SimCase{"WithAnAnswerDamagedOnce", Link::Serial, {"--fault", "program-corrupt:9"}, true, true, "",
                "the check program's answer is damaged: its check is wrong: asked again"},
        SimCase{"WhoseProgramNeverAnswers", Link::Serial, {"--fault", "program-mute"}, false, true,
                "the check program's answer did not come within"},
        SimCase{"ThatDoesNotComeBack", Link::Serial, {"--fault", "reset-to-application"}, true, false,
                "did not come back into its bootloader after the check program"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
