// Targets and modules that misbehave: repeated and split replies, chattering lines,
// no erase command, refusals told apart from silence. None may pass for success.
#include "RunLogLines.h"
#include "ScriptedRun.h"

#include <fstream>

namespace {

const LinkCapabilities byteStream{false, false, false};
const LinkCapabilities datagrams{true, true, true};

class HostileTarget : public EngineScripted {
protected:
    // A healthy target whose every reply goes through reshape first.
    std::shared_ptr<CommandRun> makeRun(RunOperation command, LinkCapabilities capabilities, ReplyReshape reshape,
                                       FakeTarget target = {})
    {
        wire->capabilities = capabilities;
        auto run = EngineScripted::makeRun(command, target);
        wire->onSend = reshapedReplies(target, reshape);
        return run;
    }
    const std::string& reason = recorder.reason;
};

std::vector<std::string> twice(const std::string& reply) { return {reply, reply}; }

// The first 0x7F's ACK comes late, after a second 0x7F went out, which the chip (now
// synchronised) NACKs: that NACK answers the repeated byte, not GET.
TEST_F(HostileTarget, ANackToARepeatedSynchronisationIsNotTakenForGetsReply)
{
    for (const LinkCapabilities capabilities : {byteStream, datagrams}) {
        wire = std::make_shared<ScriptedWire>();
        recorder = RunRecorder{};
        wire->capabilities = capabilities;
        FakeTarget target;
        auto run = EngineScripted::makeRun(RunOperation::Get, target);
        int syncs = 0;
        wire->onSend = [target, &syncs](ScriptedWire& w, const std::string& frame) mutable {
            if (frame != "\x7F")
                return target(w, frame);
            if (++syncs == 2) {
                w.replies.push_back(ACK);
                w.replies.push_back(NACK);
            }
        };
        runToEnd(*run);
        EXPECT_TRUE(recorder.result.ok()) << recorder.result.text;
        EXPECT_EQ(syncs, 2);
    }
}

TEST_F(HostileTarget, ARepeatedDatagramIsDroppedAndTheAnswerStaysRight)
{
    auto run = makeRun(RunOperation::GetId, datagrams, twice);
    runToEnd(*run);
    EXPECT_EQ(recorder.events.at(3), "chipId ok 413 [ACK] 01 04 13 [ACK] ");
    EXPECT_EQ(recorder.events.back(), "disconnected ok");
    EXPECT_GT(wire->discarded, 0u);
}

TEST_F(HostileTarget, RepeatedBytesOnAByteStreamFailTheRun)
{
    for (const RunOperation command : {RunOperation::Get, RunOperation::GetVersion, RunOperation::GetId, RunOperation::Go, RunOperation::Erase}) {
        SCOPED_TRACE(operationName(command));
        wire = std::make_shared<ScriptedWire>();
        recorder = RunRecorder{};
        auto run = makeRun(command, byteStream, twice);
        runToEnd(*run);
        EXPECT_EQ(recorder.events.back(), "disconnected failed");
        EXPECT_NE(reason.find("bytes that no command asked for"), std::string::npos) << reason;
    }
}

TEST_F(HostileTarget, AReplySplitOverDatagramsIsCollectedWhole)
{
    const auto split = [](const std::string& reply) {
        if (reply.size() < 4)
            return std::vector<std::string>{reply};
        return std::vector<std::string>{reply.substr(0, 3), reply.substr(3)};
    };
    for (const RunOperation command : {RunOperation::Get, RunOperation::GetVersion, RunOperation::GetId}) {
        SCOPED_TRACE(operationName(command));
        wire = std::make_shared<ScriptedWire>();
        recorder = RunRecorder{};
        auto run = makeRun(command, datagrams, split);
        runToEnd(*run);
        EXPECT_EQ(recorder.events.back(), "disconnected ok") << ::testing::PrintToString(recorder.events);
    }
}

TEST_F(HostileTarget, ALineThatStreamsAckBytesIsNoTarget)
{
    const auto stream = [](const std::string&) { return std::vector<std::string>{std::string(40, '\x79')}; };
    const std::string path = ::testing::TempDir() + "/hostile_stream.bin";
    std::ofstream(path, std::ios::binary) << std::string(64, '\x11');
    for (const RunOperation command : {RunOperation::Get, RunOperation::Erase, RunOperation::Go, RunOperation::Upload}) {
        SCOPED_TRACE(operationName(command));
        wire = std::make_shared<ScriptedWire>();
        recorder = RunRecorder{};
        auto run = makeRun(command, byteStream, stream);
        run->setup().firmwarePath = path;
        run->setup().verify = false;
        runToEnd(*run);
        EXPECT_EQ(recorder.events.back(), "disconnected failed");
        EXPECT_EQ(std::count(wire->sent.begin(), wire->sent.end(), "\x31\xCE"), 0) << "nothing written";
    }
}

TEST_F(HostileTarget, ExtraBytesAfterACompleteReplyFailTheCommand)
{
    const auto trailing = [](const std::string& reply) {
        return std::vector<std::string>{reply.size() > 1 ? reply + "\x79" : reply};
    };
    auto run = makeRun(RunOperation::GetVersion, byteStream, trailing);
    runToEnd(*run);
    EXPECT_EQ(recorder.events.back(), "disconnected failed");
}

TEST_F(HostileTarget, NoEraseCommandOfferedIsSaidAndNothingIsErased)
{
    FakeTarget target;
    // GET lists no 0x43 and no 0x44.
    target.getAnswer = std::string("\x79\x08\x31\x00\x01\x02\x11\x21\x31\x63\x73\x79", 12);
    const std::string path = ::testing::TempDir() + "/hostile_noerase.bin";
    std::ofstream(path, std::ios::binary) << std::string(64, '\x11');
    for (const RunOperation command : {RunOperation::Get, RunOperation::Erase, RunOperation::Upload}) {
        SCOPED_TRACE(operationName(command));
        wire = std::make_shared<ScriptedWire>();
        recorder = RunRecorder{};
        auto run = makeRun(command, byteStream, [](const std::string& r) { return std::vector<std::string>{r}; },
                           target);
        run->setup().firmwarePath = path;
        std::vector<std::string> log;
        run->addObserver(std::make_shared<RunLogLines::Writer>([&](const std::string& line) { log.push_back(line); }));
        runToEnd(*run);
        EXPECT_EQ(count("\x44\xBB") + count("\x43\xBC"), 0);
        if (command == RunOperation::Get) {
            EXPECT_NE(std::find(log.begin(), log.end(), "[ NO ERASE COMMAND OFFERED ]"), log.end());
            EXPECT_EQ(recorder.events.back(), "disconnected ok");
            continue;
        }
        EXPECT_EQ(recorder.events.back(), "disconnected failed");
        EXPECT_EQ(reason, "the bootloader offers no erase command (0x43 or 0x44)");
    }
}

TEST_F(HostileTarget, ARefusalIsToldFromSilence)
{
    struct Case {
        const char* name;
        std::string goAnswer; // the answer to the GO command frame
        std::string reason;
    };
    for (const Case& c : {Case{"refused", NACK, "the target refused GO (NACK)"},
                          Case{"silent", "", "no answer from the target to GO"},
                          Case{"garbled", "\x55", "the target's answer to GO is not the bootloader's (55...)"}}) {
        SCOPED_TRACE(c.name);
        wire = std::make_shared<ScriptedWire>();
        recorder = RunRecorder{};
        FakeTarget target;
        target.goAnswers = false;
        auto run = makeRun(RunOperation::Go, byteStream, [](const std::string& r) { return std::vector<std::string>{r}; }, target);
        auto onSend = wire->onSend;
        wire->onSend = [onSend, &c](ScriptedWire& w, const std::string& frame) {
            onSend(w, frame);
            if (frame == "\x21\xDE" && !c.goAnswer.empty())
                w.replies.push_back(c.goAnswer);
        };
        runToEnd(*run);
        EXPECT_EQ(recorder.events.back(), "disconnected failed");
        EXPECT_EQ(reason, c.reason);
    }
}

// A reply of another command's shape is refused, never read as this command's answer.
TEST_F(HostileTarget, AReplyOfAnotherCommandsShapeIsRefused)
{
    const std::string versionReply("\x79\x31\x00\x00\x79", 5);
    struct Case {
        const char* name;
        RunOperation command;
        std::function<void(FakeTarget&)> answer;
        std::string reason;
    };
    const Case cases[] = {
        {"GetAnsweredByGetId", RunOperation::Get, [](FakeTarget& t) { t.getAnswer = idReply; },
         "the target's reply to GET is not one: 04 is no bootloader version"},
        {"GetListWithoutGetId", RunOperation::Get,
         [](FakeTarget& t) { t.getAnswer = std::string("\x79\x03\x31\x00\x01\x11\x79", 7); },
         "the target's reply to GET is not one: its command list lacks 02"},
        {"GetListNamingACommandTwice", RunOperation::Get,
         [](FakeTarget& t) { t.getAnswer = std::string("\x79\x04\x31\x00\x01\x02\x02\x79", 8); },
         "the target's reply to GET is not one: its command list names 02 twice"},
        {"VersionAnsweredByGetId", RunOperation::GetVersion, [](FakeTarget& t) { t.versionAnswer = idReply; },
         "the target's reply to GET VERSION is not one: 01 is no bootloader version"},
        {"VersionOtherThanGetSaid", RunOperation::GetVersion,
         [](FakeTarget& t) { t.versionAnswer = std::string("\x79\x22\x00\x00\x79", 5); },
         "the target's reply to GET VERSION is not one: version 22 where GET said 31"},
        {"IdAnsweredByGet", RunOperation::GetId, [](FakeTarget& t) { t.idAnswer = getReply44; },
         "the target's reply to GET ID is not one: its count is 0B where a product id has two bytes"},
        {"IdAnsweredByVersion", RunOperation::GetId, [versionReply](FakeTarget& t) { t.idAnswer = versionReply; },
         "the target's reply to GET ID is shorter than it says"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wire = std::make_shared<ScriptedWire>();
        recorder = RunRecorder{};
        FakeTarget target;
        c.answer(target);
        auto run = makeRun(c.command, byteStream, [](const std::string& r) { return std::vector<std::string>{r}; },
                           target);
        runToEnd(*run);
        EXPECT_EQ(recorder.events.back(), "disconnected failed");
        EXPECT_EQ(reason, c.reason);
    }
}

TEST_F(HostileTarget, CommandsTheEngineDoesNotKnowAreNoReasonToRefuseAGetReply)
{
    FakeTarget target;
    // GET CHECKSUM (0xA1) and a command of a newer bootloader (0x50), option bytes set.
    target.getAnswer = std::string("\x79\x0D\x31\x00\x01\x02\x11\x21\x31\x44\x63\x73\x82\x92\xA1\x50\x79", 17);
    target.versionAnswer = std::string("\x79\x31\x01\x02\x79", 5);
    for (const RunOperation command : {RunOperation::Get, RunOperation::GetVersion}) {
        wire = std::make_shared<ScriptedWire>();
        recorder = RunRecorder{};
        auto run = makeRun(command, byteStream, [](const std::string& r) { return std::vector<std::string>{r}; },
                           target);
        runToEnd(*run);
        EXPECT_EQ(recorder.events.back(), "disconnected ok") << reason;
    }
}

// A module that sends some replies again, late: the repeat arrives after the next frame
// has gone out, ahead of that frame's own reply.
TEST_F(HostileTarget, ALateRepeatNeverYieldsAWrongAnswer)
{
    const std::string path = ::testing::TempDir() + "/hostile_late.bin";
    std::ofstream(path, std::ios::binary) << std::string(1024, '\x5A');
    struct Case {
        const char* name;
        RunOperation command;
        std::vector<int> repeated; // which replies (from 1) come again after the next frame
        int nackBlock;             // WRITE MEMORY data block refused (from 1), 0: none
        const char* rightAnswer;   // the event a success must show
    };
    const Case cases[] = {
        // Sync, GET, GET ID answer the start-up; the command's own exchange comes next.
        {"GetTakesTheIdReply", RunOperation::Get, {3}, 0, "commandList ok 44 [ACK] 0B 31 00 01 02 11 21 31 44 63 73 82 92 [ACK] "},
        {"VersionTakesTheIdReply", RunOperation::GetVersion, {3}, 0, "bootloaderVersion ok [ACK] 31 00 00 [ACK] "},
        {"IdTakesItsOwnRepeat", RunOperation::GetId, {3}, 0, "chipId ok 413 [ACK] 01 04 13 [ACK] "},
        {"EveryReplyRepeated", RunOperation::GetId, {1, 2, 3, 4, 5, 6}, 0, "chipId ok 413 [ACK] 01 04 13 [ACK] "},
        // The start-up (3 replies), the upload's own GET and GET ID (2), the flash size read
        // (3) and the erase (2) come before the first block's three; the repeated address
        // ACK shifts every later one a step, and the last block's refusal comes last.
        {"LastBlockRefusedBehindAShiftedAck", RunOperation::Upload, {12}, 4, "writeEnded ok"},
        {"ShiftedAcksOfGoodBlocks", RunOperation::Upload, {12}, 0, "writeEnded ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wire = std::make_shared<ScriptedWire>();
        wire->capabilities = datagrams;
        recorder = RunRecorder{};
        FakeTarget target;
        target.nackBlock = c.nackBlock;
        target.read = [](uint32_t address, size_t count) -> std::optional<std::string> {
            if (address == 0x1FFF7A22) // the F4's flash size register: 512 KB
                return std::string("\x00\x02", count);
            return std::string(count, '\x5A');
        };
        auto run = EngineScripted::makeRun(c.command, target);
        run->setup().firmwarePath = path;
        run->setup().rawImageAddress = FlashStart;
        run->setup().verify = false;
        std::vector<std::string> log;
        run->addObserver(std::make_shared<RunLogLines::Writer>([&](const std::string& line) { log.push_back(line); }));
        wire->onSend = [target, c, replies = 0, last = std::string()](ScriptedWire& w, const std::string& frame) mutable {
            if (!last.empty() && std::count(c.repeated.begin(), c.repeated.end(), replies) != 0)
                w.replies.push_back(last);
            const size_t before = w.replies.size();
            target(w, frame);
            if (w.replies.size() > before) {
                last = w.replies.back();
                ++replies;
            }
        };
        runToEnd(*run);
        if (recorder.events.back() == "disconnected ok") {
            EXPECT_NE(std::find(recorder.events.begin(), recorder.events.end(), c.rightAnswer), recorder.events.end())
                << "a success without the right answer: " << ::testing::PrintToString(recorder.events);
        }
        if (c.nackBlock != 0) {
            EXPECT_EQ(recorder.events.back(), "disconnected failed") << "a refused block passed";
        }
    }
}

TEST_F(HostileTarget, ALineThatGoesOnAfterAProtectionCommandsAcksGetsNoProtectionLines)
{
    FakeTarget target;
    target.otherAnswers["\x73\x8C"] = "\x79\x79";
    const auto goesOn = [](const std::string& reply) {
        if (reply == "\x79\x79")
            return std::vector<std::string>{reply, std::string(40, '\x79')};
        return std::vector<std::string>{reply};
    };
    auto run = makeRun(RunOperation::WriteUnprotect, byteStream, goesOn, target);
    std::vector<std::string> log;
    run->addObserver(std::make_shared<RunLogLines::Writer>([&](const std::string& line) { log.push_back(line); }));
    runToEnd(*run);
    EXPECT_EQ(recorder.events.back(), "disconnected failed");
    EXPECT_NE(reason.find("not a bootloader"), std::string::npos) << reason;
    EXPECT_EQ(std::find(log.begin(), log.end(), "[ CHIP RESET - it applies its new protection ]"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "[ Error: WRITE UNPROTECT 0x73 - TIMEOUT! ]"), log.end());
}

} // namespace
