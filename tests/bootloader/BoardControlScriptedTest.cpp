// The board controls of a command run (BOOT0, reset, the module's display) through
// scripted links of each capability set.
#include "ScriptedRun.h"

#include <fstream>

namespace {

const LinkCapabilities plainBytes{false, false, false};
const LinkCapabilities wiredSerial{false, true, false};
const LinkCapabilities bridgeModule{true, true, true};

class BoardControls : public EngineScripted {
protected:
    std::shared_ptr<CommandRun> makeRun(RunOperation command, LinkCapabilities capabilities, FakeTarget target = {})
    {
        wire->capabilities = capabilities;
        return EngineScripted::makeRun(command, target);
    }
    std::string frames() { return std::to_string(wire->sent.size()); }
};

TEST_F(BoardControls, APlainPortIsSynchronisedWithoutControls)
{
    auto run = makeRun(RunOperation::Get, plainBytes);
    runToEnd(*run);
    EXPECT_TRUE(wire->controls.empty());
    EXPECT_EQ(recorder.events.back(), "disconnected ok");
}

TEST_F(BoardControls, LinesEnterTheBootloaderBeforeTheFirstByteAndLeaveItAfterTheLast)
{
    for (const LinkCapabilities capabilities : {wiredSerial, bridgeModule}) {
        wire = std::make_shared<ScriptedWire>();
        recorder = RunRecorder{};
        auto run = makeRun(RunOperation::Get, capabilities);
        runToEnd(*run);
        const std::vector<std::string> expected = {"boot0 high@0", "reset@0", "boot0 low@" + frames(),
                                                   "reset@" + frames()};
        EXPECT_EQ(wire->controls, expected);
        EXPECT_EQ(recorder.events.back(), "disconnected ok");
    }
}

TEST_F(BoardControls, TheTargetIsLeftRunningAfterAFailedSynchronisationOrAStop)
{
    FakeTarget silent;
    silent.syncIgnored = 1000;
    auto failed = makeRun(RunOperation::Get, bridgeModule, silent);
    runToEnd(*failed);
    ASSERT_EQ(wire->controls.size(), 4u);
    EXPECT_EQ(wire->controls[2], "boot0 low@20");
    EXPECT_EQ(wire->controls[3], "reset@20");
    EXPECT_EQ(recorder.events.back(), "disconnected failed");

    wire = std::make_shared<ScriptedWire>();
    recorder = RunRecorder{};
    auto stopped = makeRun(RunOperation::Get, wiredSerial, silent);
    std::weak_ptr<CommandRun> weak = stopped;
    wire->onSend = [silent, weak](ScriptedWire& w, const std::string& frame) mutable {
        silent(w, frame);
        if (w.sent.size() == 2)
            if (auto r = weak.lock())
                r->setThreadStop(true);
    };
    runToEnd(*stopped);
    const std::vector<std::string> expected = {"boot0 high@0", "reset@0", "boot0 low@2", "reset@2"};
    EXPECT_EQ(wire->controls, expected);
}

struct LineCommandCase {
    const char* name;
    RunOperation command;
    LinkCapabilities capabilities;
    std::optional<ControlResult> answer;
    std::vector<std::string> controls;
    std::string failure; // empty: the run succeeds
    friend void PrintTo(const LineCommandCase& c, std::ostream* os) { *os << c.name; }
};

class LineCommand : public BoardControls, public ::testing::WithParamInterface<LineCommandCase> {};

TEST_P(LineCommand, DrivesItsLineOrFailsSayingWhy)
{
    const LineCommandCase& c = GetParam();
    wire->controlAnswer = c.answer;
    auto run = makeRun(c.command, c.capabilities);
    runToEnd(*run);
    EXPECT_TRUE(wire->sent.empty());
    EXPECT_EQ(wire->controls, c.controls);
    EXPECT_EQ(recorder.lastTimeout, !c.failure.empty());
    std::vector<std::string> expected = {"connecting", c.failure.empty() ? "disconnected ok" : "disconnected failed"};
    if (!c.failure.empty()) {
        expected.insert(expected.begin() + 1, "boardControlFailed " + c.failure);
        EXPECT_EQ(recorder.reason, c.failure);
    }
    EXPECT_EQ(recorder.events, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineCommand,
    ::testing::Values(
        LineCommandCase{"ResetOnWiredPort", RunOperation::HardReset, wiredSerial, std::nullopt, {"reset@0"}, ""},
        LineCommandCase{"Boot0HighOnModule", RunOperation::Boot0High, bridgeModule, std::nullopt, {"boot0 high@0"}, ""},
        LineCommandCase{"Boot0LowOnModule", RunOperation::Boot0Low, bridgeModule, std::nullopt, {"boot0 low@0"}, ""},
        LineCommandCase{"ResetOnPlainPort", RunOperation::HardReset, plainBytes, std::nullopt, {}, "no such control on this link"},
        LineCommandCase{"Boot0OnPlainPort", RunOperation::Boot0High, plainBytes, std::nullopt, {}, "no such control on this link"},
        LineCommandCase{"RefusedBySystem", RunOperation::Boot0Low, wiredSerial, ControlResult::failed("cannot set rts"),
                        {"boot0 low@0"}, "cannot set rts"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardControls, AControlThatFailsOnTheWayInStopsTheRunBeforeAnyByte)
{
    wire->controlAnswer = ControlResult::failed("cannot set dtr");
    auto run = makeRun(RunOperation::Get, wiredSerial);
    runToEnd(*run);
    EXPECT_TRUE(wire->sent.empty());
    const std::vector<std::string> expected = {"connecting", "linkOpened Ok", "boardControlFailed cannot set dtr",
                                               "boardControlFailed cannot set dtr",
                                               "boardControlFailed cannot set dtr", "disconnected failed"};
    EXPECT_EQ(recorder.events, expected);
    // The way out is still tried.
    const std::vector<std::string> controls = {"boot0 high@0", "boot0 low@0", "reset@0"};
    EXPECT_EQ(wire->controls, controls);
}

TEST_F(BoardControls, TheModuleShowsTheProgressOfEachBlockBeforeTheBlock)
{
    const std::string path = ::testing::TempDir() + "/board_controls_progress.bin";
    std::ofstream(path, std::ios::binary) << std::string(512, '\x11');
    auto run = makeRun(RunOperation::Upload, bridgeModule);
    run->setup().firmwarePath = path;
    run->setup().firmwareKind = ImageKind::Bin;
    run->setup().rawImageAddress = 0x08000000;
    runToEnd(*run);
    EXPECT_EQ(recorder.events.back(), "disconnected ok");
    std::vector<std::string> progress;
    for (const std::string& control : wire->controls)
        if (control.rfind("progress", 0) == 0)
            progress.push_back(control.substr(0, control.find('@')));
    const std::vector<std::string> expected = {"progress 50", "progress 100"};
    EXPECT_EQ(progress, expected);
    // Each progress goes out before its block's WRITE MEMORY data frame.
    for (const std::string& control : wire->controls) {
        if (control.rfind("progress", 0) != 0)
            continue;
        const size_t before = std::stoul(control.substr(control.find('@') + 1));
        ASSERT_LT(before, wire->sent.size());
        EXPECT_EQ(wire->sent[before].size(), 258u) << control; // N-1, 256 bytes, checksum
    }
}

} // namespace
