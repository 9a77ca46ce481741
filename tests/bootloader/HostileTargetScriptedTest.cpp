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
    std::shared_ptr<CommandRun> makeRun(TBootCmd command, LinkCapabilities capabilities,
                                       std::function<std::vector<std::string>(const std::string&)> reshape,
                                       FakeTarget target = {})
    {
        wire->capabilities = capabilities;
        auto run = EngineScripted::makeRun(command, target);
        wire->onSend = [target, reshape](ScriptedWire& w, const std::string& frame) mutable {
            const size_t before = w.replies.size();
            target(w, frame);
            std::vector<std::string> replies(w.replies.begin() + static_cast<long>(before), w.replies.end());
            w.replies.resize(before);
            for (const std::string& reply : replies)
                for (const std::string& piece : reshape(reply))
                    w.replies.push_back(piece);
        };
        run->OnDisconnected = [this](CommandRun*, TBootCmd, const std::string& desc, bool failed) {
            reason = desc;
            recorder.lastTimeout = failed;
            recorder.events.push_back(failed ? "Disconnected timeout" : "Disconnected ok");
        };
        return run;
    }
    std::string reason;
};

std::vector<std::string> twice(const std::string& reply) { return {reply, reply}; }

TEST_F(HostileTarget, ARepeatedDatagramIsDroppedAndTheAnswerStaysRight)
{
    auto run = makeRun(bcGetId, datagrams, twice);
    runToEnd(*run);
    EXPECT_EQ(recorder.events.at(3), "GetIdCmd ok 413 [ACK] 01 04 13 [ACK] ");
    EXPECT_EQ(recorder.events.back(), "Disconnected ok");
    EXPECT_GT(wire->discarded, 0u);
}

TEST_F(HostileTarget, RepeatedBytesOnAByteStreamFailTheRun)
{
    for (const TBootCmd command : {bcGet, bcGetVersion, bcGetId, bcGo, bcExtendedErase}) {
        SCOPED_TRACE(command);
        wire = std::make_shared<ScriptedWire>();
        recorder = RunRecorder{};
        auto run = makeRun(command, byteStream, twice);
        runToEnd(*run);
        EXPECT_EQ(recorder.events.back(), "Disconnected timeout");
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
    for (const TBootCmd command : {bcGet, bcGetVersion, bcGetId}) {
        SCOPED_TRACE(command);
        wire = std::make_shared<ScriptedWire>();
        recorder = RunRecorder{};
        auto run = makeRun(command, datagrams, split);
        runToEnd(*run);
        EXPECT_EQ(recorder.events.back(), "Disconnected ok") << ::testing::PrintToString(recorder.events);
    }
}

TEST_F(HostileTarget, ALineThatStreamsAckBytesIsNoTarget)
{
    const auto stream = [](const std::string&) { return std::vector<std::string>{std::string(40, '\x79')}; };
    const std::string path = ::testing::TempDir() + "/hostile_stream.bin";
    std::ofstream(path, std::ios::binary) << std::string(64, '\x11');
    for (const TBootCmd command : {bcGet, bcExtendedErase, bcGo, bcWriteMemory}) {
        SCOPED_TRACE(command);
        wire = std::make_shared<ScriptedWire>();
        recorder = RunRecorder{};
        auto run = makeRun(command, byteStream, stream);
        run->SetFirmwarePath(path);
        run->SetVerify(false);
        runToEnd(*run);
        EXPECT_EQ(recorder.events.back(), "Disconnected timeout");
        EXPECT_EQ(std::count(wire->sent.begin(), wire->sent.end(), "\x31\xCE"), 0) << "nothing written";
    }
}

TEST_F(HostileTarget, ExtraBytesAfterACompleteReplyFailTheCommand)
{
    const auto trailing = [](const std::string& reply) {
        return std::vector<std::string>{reply.size() > 1 ? reply + "\x79" : reply};
    };
    auto run = makeRun(bcGetVersion, byteStream, trailing);
    runToEnd(*run);
    EXPECT_EQ(recorder.events.back(), "Disconnected timeout");
}

TEST_F(HostileTarget, NoEraseCommandOfferedIsSaidAndNothingIsErased)
{
    FakeTarget target;
    // GET lists no 0x43 and no 0x44.
    target.getAnswer = std::string("\x79\x08\x31\x00\x01\x02\x11\x21\x31\x63\x73\x79", 12);
    const std::string path = ::testing::TempDir() + "/hostile_noerase.bin";
    std::ofstream(path, std::ios::binary) << std::string(64, '\x11');
    for (const TBootCmd command : {bcGet, bcExtendedErase, bcWriteMemory}) {
        SCOPED_TRACE(command);
        wire = std::make_shared<ScriptedWire>();
        recorder = RunRecorder{};
        auto run = makeRun(command, byteStream, [](const std::string& r) { return std::vector<std::string>{r}; },
                           target);
        run->SetFirmwarePath(path);
        std::vector<std::string> log;
        RunLogLines::attach(*run, [&](const std::string& line) { log.push_back(line); });
        runToEnd(*run);
        EXPECT_EQ(count("\x44\xBB") + count("\x43\xBC"), 0);
        if (command == bcGet) {
            EXPECT_NE(std::find(log.begin(), log.end(), "[ NO ERASE COMMAND OFFERED ]"), log.end());
            EXPECT_EQ(recorder.events.back(), "Disconnected ok");
            continue;
        }
        EXPECT_EQ(recorder.events.back(), "Disconnected timeout");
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
        auto run = makeRun(bcGo, byteStream, [](const std::string& r) { return std::vector<std::string>{r}; }, target);
        auto onSend = wire->onSend;
        wire->onSend = [onSend, &c](ScriptedWire& w, const std::string& frame) {
            onSend(w, frame);
            if (frame == "\x21\xDE" && !c.goAnswer.empty())
                w.replies.push_back(c.goAnswer);
        };
        runToEnd(*run);
        EXPECT_EQ(recorder.events.back(), "Disconnected timeout");
        EXPECT_EQ(reason, c.reason);
    }
}

} // namespace
