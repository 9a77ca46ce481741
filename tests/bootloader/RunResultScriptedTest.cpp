// The one value a command run ends with, for each way a run can end.
#include "ScriptedRun.h"

namespace {

struct ResultCase {
    const char* name;
    RunOperation command;
    std::function<void(FakeTarget&, ScriptedWire&, CommandRun&)> setUp;
    RunResult::Kind kind;
    std::string text; // a part of the result's text
    friend void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }
};

class RunResultOf : public EngineScripted, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(RunResultOf, EndsTheRunWithItsKindAndReason)
{
    FakeTarget target;
    auto run = makeRun(GetParam().command);
    GetParam().setUp(target, *wire, *run);
    std::weak_ptr<CommandRun> weak = run;
    // The third byte sent asks for a stop where a case wants one.
    wire->onSend = [target, weak, stop = GetParam().kind == RunResult::Kind::Stopped](ScriptedWire& w,
                                                                                     const std::string& frame) mutable {
        target(w, frame);
        if (stop && w.sent.size() == 3)
            if (auto r = weak.lock())
                r->setThreadStop(true);
    };
    runToEnd(*run);
    EXPECT_EQ(recorder.result.kind, GetParam().kind);
    EXPECT_NE(recorder.result.text.find(GetParam().text), std::string::npos) << recorder.result.text;
    EXPECT_EQ(recorder.result.ok(), recorder.result.text.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RunResultOf,
    ::testing::Values(
        ResultCase{"Completed", RunOperation::Get, [](FakeTarget&, ScriptedWire&, CommandRun&) {}, RunResult::Kind::Ok, ""},
        ResultCase{"LinkCannotOpen", RunOperation::Get, [](FakeTarget&, ScriptedWire& w, CommandRun&) { w.openError = LinkResult::Kind::Refused; },
                   RunResult::Kind::LinkFailed, "scripted error"},
        ResultCase{"NoSynchronisation", RunOperation::Get, [](FakeTarget& t, ScriptedWire&, CommandRun&) { t.syncIgnored = 1000; },
                   RunResult::Kind::TargetFailed, "no answer to the synchronisation"},
        ResultCase{"EraseRefused", RunOperation::Erase,
                   [](FakeTarget& t, ScriptedWire&, CommandRun&) { t.eraseListAnswers = {NACK}; },
                   RunResult::Kind::TargetFailed, ""},
        ResultCase{"StoppedWhileSynchronising", RunOperation::Get,
                   [](FakeTarget& t, ScriptedWire&, CommandRun&) { t.syncIgnored = 1000; },
                   RunResult::Kind::Stopped, "stopped"},
        ResultCase{"FileRefused", RunOperation::Upload,
                   [](FakeTarget&, ScriptedWire&, CommandRun& run) {
                       run.setup().firmwareKind = ImageKind::Hex;
                       run.setup().firmwarePath = "/nonexistent/missing.hex";
                   },
                   RunResult::Kind::FileRefused, "missing.hex"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineScripted, ARefusedFileTouchesNoTarget)
{
    auto run = makeRun(RunOperation::Upload);
    run->setup().firmwareKind = ImageKind::Hex;
    run->setup().firmwarePath = "/nonexistent/missing.hex";
    runToEnd(*run);
    EXPECT_EQ(recorder.result.kind, RunResult::Kind::FileRefused);
    EXPECT_EQ(wire->connects, 0);
    EXPECT_TRUE(wire->sent.empty());
}

} // namespace
