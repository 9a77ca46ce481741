// Command runs against a scripted serial far end: attempt counts, reply shapes and
// the order of events, exactly and without real waits.
#include "RunLogLines.h"
#include "ScriptedRun.h"

#include <gtest/gtest.h>

namespace {

TEST_F(EngineScripted, GetRunReportsOnlyTheCommandNotTheStartUp)
{
    auto run = makeRun(RunOperation::Get);
    runToEnd(*run);
    const std::vector<std::string> expected = {
        "connecting", "linkOpened Ok", "connected",
        "commandList ok 44 [ACK] 0B 31 00 01 02 11 21 31 44 63 73 82 92 [ACK] ", "disconnected ok"};
    EXPECT_EQ(recorder.events, expected);
    const std::vector<std::string> frames = {"\x7F", std::string("\x00\xFF", 2), "\x02\xFD", std::string("\x00\xFF", 2)};
    EXPECT_EQ(wire->sent, frames);
}

// A link without the low latency it asked for says so once, right after it opened.
TEST_F(EngineScripted, ALinkWithoutLowLatencySaysSoOnce)
{
    wire->lowLatencyMissing = "/dev/ttyFAKE: the serial driver offers no low-latency mode";
    auto run = makeRun(RunOperation::Get);
    std::vector<std::string> log;
    run->addObserver(std::make_shared<RunLogLines::Writer>([&](const std::string& line) { log.push_back(line); }));
    runToEnd(*run);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], "[ NO LOW LATENCY: /dev/ttyFAKE: the serial driver offers no low-latency mode ]");
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("LOW LATENCY") != std::string::npos; }), 1);
    EXPECT_EQ(recorder.events.back(), "disconnected ok");
}

TEST_F(EngineScripted, NackToTheFirstSyncCountsAsSynchronised)
{
    FakeTarget target;
    target.syncAnswer = NACK;
    auto run = makeRun(RunOperation::GetId, target);
    runToEnd(*run);
    EXPECT_EQ(count("\x7F"), 1);
    EXPECT_EQ(recorder.events.at(2), "connected");
    EXPECT_EQ(recorder.events.at(3), "chipId ok 413 [ACK] 01 04 13 [ACK] ");
}

TEST_F(EngineScripted, AnswerOnTheTwentiethAttemptStillSynchronises)
{
    FakeTarget target;
    target.syncIgnored = 19;
    auto run = makeRun(RunOperation::GetVersion, target);
    runToEnd(*run);
    EXPECT_EQ(count("\x7F"), 20);
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "connectTimedOut"), 0);
    EXPECT_EQ(recorder.events.at(3), "bootloaderVersion ok [ACK] 31 00 00 [ACK] ");
    EXPECT_EQ(recorder.events.back(), "disconnected ok");
}

TEST_F(EngineScripted, NoAnswerAfterTwentyAttemptsTimesOut)
{
    FakeTarget target;
    target.syncIgnored = 1000;
    auto run = makeRun(RunOperation::Get, target);
    runToEnd(*run);
    EXPECT_EQ(count("\x7F"), 20);
    const std::vector<std::string> expected = {"connecting", "linkOpened Ok", "connectTimedOut",
                                               "disconnected failed"};
    EXPECT_EQ(recorder.events, expected);
}

TEST_F(EngineScripted, FailedStartUpExchangesAreReportedEvenWhileSuppressed)
{
    FakeTarget target;
    target.getAnswer.clear();
    target.idAnswer = NACK;
    auto run = makeRun(RunOperation::None, target);
    runToEnd(*run);
    const std::vector<std::string> expected = {"connecting", "linkOpened Ok", "connected", "commandList failed  ",
                                               "chipId failed  ", "disconnected failed"};
    EXPECT_EQ(recorder.events, expected);
}

struct EraseCase {
    const char* name;
    std::string getAnswer;
    std::string command;
    size_t listLength;
    unsigned char checksum;
    friend void PrintTo(const EraseCase& c, std::ostream* os) { *os << c.name; }
};

class EngineEraseChoice : public EngineScripted, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(EngineEraseChoice, UsesTheEraseCommandTheGetReplyOffers)
{
    FakeTarget target;
    target.getAnswer = GetParam().getAnswer;
    target.idAnswer = unknownIdReply;
    auto run = makeRun(RunOperation::Erase, target);
    runToEnd(*run);
    ASSERT_GE(wire->sent.size(), 2u);
    EXPECT_EQ(wire->sent[wire->sent.size() - 2], GetParam().command);
    const std::string& list = wire->sent.back();
    EXPECT_EQ(list.size(), GetParam().listLength);
    EXPECT_EQ(static_cast<unsigned char>(list.back()), GetParam().checksum);
    EXPECT_EQ(recorder.events.back(), "disconnected ok");
    EXPECT_EQ(recorder.events.at(recorder.events.size() - 2), "eraseEnded ok");
}

INSTANTIATE_TEST_SUITE_P(
    Lists, EngineEraseChoice,
    ::testing::Values(EraseCase{"Standard", getReply43, "\x43\xBC", 257, 0x01},
                      EraseCase{"Extended", getReply44, "\x44\xBB", 517, 0x00}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineScripted, AStartUpGetWithoutAnswerErasesNothingAndFailsTheRun)
{
    FakeTarget target;
    target.getAnswer.clear();
    auto run = makeRun(RunOperation::Erase, target);
    runToEnd(*run);
    EXPECT_EQ(count("\x44\xBB") + count("\x43\xBC"), 0);
    EXPECT_EQ(recorder.events.back(), "disconnected failed");
}

struct EraseWaitCase {
    const char* name;
    int silentReceives;
    const char* endEvent;
    friend void PrintTo(const EraseWaitCase& c, std::ostream* os) { *os << c.name; }
};

class EngineEraseWait : public EngineScripted, public ::testing::WithParamInterface<EraseWaitCase> {};

TEST_P(EngineEraseWait, WaitsThirtyReceivesForTheEraseToComplete)
{
    FakeTarget target;
    target.idAnswer = unknownIdReply;
    target.eraseListAnswers.assign(GetParam().silentReceives, "");
    target.eraseListAnswers.push_back(ACK);
    auto run = makeRun(RunOperation::Erase, target);
    runToEnd(*run);
    const std::vector<std::string> tail(recorder.events.end() - 3, recorder.events.end());
    const std::vector<std::string> expected = {"eraseStarted ok", GetParam().endEvent,
                                               std::string("disconnected ") + (GetParam().silentReceives < 30 ? "ok" : "failed")};
    EXPECT_EQ(tail, expected);
    if (GetParam().silentReceives >= 30) {
        EXPECT_EQ(recorder.lastEraseTime, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Receives, EngineEraseWait,
                         ::testing::Values(EraseWaitCase{"AckOnThirtieth", 29, "eraseEnded ok"},
                                           EraseWaitCase{"AckTooLate", 30, "eraseEnded failed"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineScripted, RefusedEraseCommandReportsEraseStartTwice)
{
    FakeTarget target;
    auto run = makeRun(RunOperation::Erase, target);
    wire->onSend = [target](ScriptedWire& w, const std::string& frame) mutable {
        if (frame == "\x44\xBB")
            w.replies.push_back(NACK);
        else
            target(w, frame);
    };
    runToEnd(*run);
    // A refusal right after a good start-up is also named as a read-protected chip's.
    ASSERT_GE(recorder.events.size(), 4u);
    const std::vector<std::string> tail(recorder.events.end() - 4, recorder.events.end());
    EXPECT_EQ(tail[0], "eraseStarted ok");
    EXPECT_EQ(tail[1].rfind("chipProtected the chip is read-protected", 0), 0u) << tail[1];
    EXPECT_EQ(std::vector<std::string>(tail.begin() + 2, tail.end()),
              (std::vector<std::string>{"eraseStarted failed", "disconnected failed"}));
}

TEST_F(EngineScripted, GoWithoutAnswerDoesNotSendTheAddress)
{
    FakeTarget target;
    target.goAnswers = false;
    auto run = makeRun(RunOperation::Go, target);
    runToEnd(*run);
    EXPECT_EQ(wire->sent.back(), "\x21\xDE");
    EXPECT_EQ(recorder.events.at(recorder.events.size() - 2), "goEnded failed");
    EXPECT_TRUE(recorder.lastTimeout);
}

TEST_F(EngineScripted, GoSendsTheRestartAddressFrame)
{
    auto run = makeRun(RunOperation::Go);
    runToEnd(*run);
    EXPECT_EQ(wire->sent.back(), std::string("\x08\x00\x00\x00\x08", 5));
    EXPECT_EQ(recorder.events.at(recorder.events.size() - 2), "goEnded ok");
}

TEST_F(EngineScripted, GetReplyArrivingInPiecesIsReadByItsLength)
{
    FakeTarget target;
    auto run = makeRun(RunOperation::Get, target);
    wire->onSend = [target](ScriptedWire& w, const std::string& frame) mutable {
        if (frame == std::string("\x00\xFF", 2)) {
            w.replies.push_back(getReply44.substr(0, 1));
            w.replies.push_back(getReply44.substr(1, 6));
            w.replies.push_back(getReply44.substr(7));
        } else {
            target(w, frame);
        }
    };
    runToEnd(*run);
    EXPECT_EQ(recorder.events.at(3), "commandList ok 44 [ACK] 0B 31 00 01 02 11 21 31 44 63 73 82 92 [ACK] ");
}

TEST_F(EngineScripted, AnApplicationThatKeepsTalkingDoesNotHoldAReply)
{
    // Synchronised, then every frame is answered by text that keeps coming, byte by byte.
    auto run = makeRun(RunOperation::Get);
    wire->onSend = [](ScriptedWire& w, const std::string& frame) {
        if (frame == "\x7F") {
            w.replies.push_back(ACK);
            return;
        }
        for (int i = 0; i < 20000; ++i)
            w.replies.push_back("x");
    };
    runToEnd(*run);
    // Each reply is read up to the longest a bootloader sends, not for as long as text comes.
    EXPECT_LT(wire->receives, 5000);
    EXPECT_EQ(recorder.events.back(), "disconnected failed");
}

TEST_F(EngineScripted, ALinkThatFailsAfterOpeningEndsTheRunWithItsReason)
{
    FakeTarget target;
    auto run = makeRun(RunOperation::Get, target);
    wire->onSend = [target](ScriptedWire& w, const std::string& frame) mutable {
        target(w, frame);
        if (frame == std::string("\x00\xFF", 2))
            w.receiveError = LinkResult::Kind::ClosedByPeer; // the adapter was unplugged
    };
    runToEnd(*run);
    EXPECT_EQ(recorder.reason, "scripted error");
}

TEST_F(EngineScripted, StopDuringSynchronisationEndsTheRunAfterTheAttempt)
{
    FakeTarget target;
    target.syncIgnored = 1000;
    auto run = makeRun(RunOperation::Get, target);
    std::weak_ptr<CommandRun> weak = run;
    wire->onSend = [target, weak](ScriptedWire& w, const std::string& frame) mutable {
        target(w, frame);
        if (w.sent.size() == 3)
            if (auto r = weak.lock())
                r->setThreadStop(true);
    };
    runToEnd(*run);
    EXPECT_EQ(count("\x7F"), 3);
    const std::vector<std::string> expected = {"connecting", "linkOpened Ok", "disconnected ok"};
    EXPECT_EQ(recorder.events, expected);
}

TEST_F(EngineScripted, LinkThatCannotOpenEndsTheRunAsALinkError)
{
    wire->openError = LinkResult::Kind::Refused;
    auto run = makeRun(RunOperation::Get);
    runToEnd(*run);
    // Retrying a busy port is the serial link's own business.
    EXPECT_EQ(wire->connects, 1);
    EXPECT_TRUE(wire->sent.empty());
    const std::vector<std::string> expected = {"connecting", "linkOpened Refused", "disconnected failed"};
    EXPECT_EQ(recorder.events, expected);
}

TEST_F(EngineScripted, UnknownCommandCodeStillSynchronises)
{
    auto run = makeRun(RunOperation::None);
    runToEnd(*run);
    EXPECT_EQ(count("\x7F"), 1);
    const std::vector<std::string> expected = {"connecting", "linkOpened Ok", "connected", "disconnected ok"};
    EXPECT_EQ(recorder.events, expected);
}

TEST_F(EngineScripted, FailureInsideTheRunEndsItAsFailed)
{
    auto run = makeRun(RunOperation::Get);
    struct Breaking : RunObserver {
        void connected() override { throw std::runtime_error("handler broke"); }
    };
    run->addObserver(std::make_shared<Breaking>());
    runToEnd(*run);
    EXPECT_TRUE(recorder.lastTimeout);
    EXPECT_EQ(recorder.reason, "handler broke");
}

} // namespace
