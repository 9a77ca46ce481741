// The protection commands' exchanges and a protected chip's refusals, against a
// scripted target: what is sent, which answers count, and what the run says.
#include "ScriptedRun.h"

namespace {

const std::string readoutProtect("\x82\x7D", 2), readoutUnprotect("\x92\x6D", 2), writeProtect("\x63\x9C", 2),
    writeUnprotect("\x73\x8C", 2);

class Protection : public EngineScripted {
protected:
    std::shared_ptr<CommandRun> makeRun(RunOperation command, FakeTarget target, LinkCapabilities capabilities = {})
    {
        wire->capabilities = capabilities;
        auto run = EngineScripted::makeRun(command, target);
        BootTiming timing;
        timing.syncPauseMs = 0;
        timing.protectionDoneMs = 300; // these targets answer at once or never
        timing.eraseReceives = 1;
        timing.eraseReceiveMs = 300;
        timing.chipRestartMs = 0;
        run->setup().timing = timing;
        return run;
    }
    std::string last() const { return recorder.events.back(); }
    bool saw(const std::string& prefix) const
    {
        return std::any_of(recorder.events.begin(), recorder.events.end(),
                           [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    }
};

// The second ACK comes once the option bytes are written, or together with the first.
TEST_F(Protection, BothAcksTogetherOrApartEndTheCommandAndTheChipResetsItself)
{
    for (const std::string& answer : {ACK + ACK, ACK}) {
        wire = std::make_shared<ScriptedWire>();
        recorder = RunRecorder{};
        FakeTarget target;
        target.otherAnswers[readoutProtect] = answer;
        auto run = makeRun(RunOperation::ReadoutProtect, target);
        if (answer == ACK)
            wire->onSend = [target, first = true](ScriptedWire& w, const std::string& frame) mutable {
                target(w, frame);
                if (frame == readoutProtect && first) {
                    w.replies.push_back(ACK); // the second, apart
                    first = false;
                }
            };
        runToEnd(*run);
        EXPECT_EQ(count(readoutProtect), 1);
        EXPECT_TRUE(saw("protectionChanged ReadoutProtect ok")) << ::testing::PrintToString(recorder.events);
        // A plain port cannot reset the board into its bootloader: the user must.
        EXPECT_TRUE(saw("chipOutsideBootloader"));
        EXPECT_EQ(last(), "disconnected ok");
    }
}

TEST_F(Protection, WriteProtectSendsItsSectorListAndTheLinesBringTheBootloaderBack)
{
    FakeTarget target;
    target.otherAnswers[writeProtect] = ACK;
    auto run = makeRun(RunOperation::WriteProtect, target, {false, true, false});
    run->setup().protectSectors = {0, 1, 5};
    runToEnd(*run);
    const auto at = std::find(wire->sent.begin(), wire->sent.end(), writeProtect);
    ASSERT_NE(at, wire->sent.end());
    ASSERT_NE(at + 1, wire->sent.end());
    EXPECT_EQ(*(at + 1), std::string("\x02\x00\x01\x05\x06", 5)); // N - 1, sectors, XOR
    EXPECT_TRUE(saw("protectionChanged WriteProtect ok"));
    EXPECT_FALSE(saw("chipOutsideBootloader"));
    // Synchronised again after the chip's own reset, through the boot lines.
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "connected"), 2);
    EXPECT_EQ(last(), "disconnected ok");
}

TEST_F(Protection, RefusalsAndWrongAnswersFailTheCommandSayingWhy)
{
    struct Case {
        const char* name;
        RunOperation command;
        std::string frame;
        std::string answer;
        bool offered;
        const char* says;
    };
    for (const Case& c : {Case{"refused", RunOperation::WriteUnprotect, writeUnprotect, NACK, true, "is it read-protected already"},
                          Case{"not an ACK", RunOperation::ReadoutUnprotect, readoutUnprotect, ACK + "\x55", true,
                               "bytes that are not its ACKs"},
                          Case{"silent", RunOperation::ReadoutProtect, readoutProtect, "", true, "no answer"},
                          Case{"not offered", RunOperation::ReadoutProtect, readoutProtect, ACK + ACK, false,
                               "does not offer READOUT PROTECT"}}) {
        SCOPED_TRACE(c.name);
        wire = std::make_shared<ScriptedWire>();
        recorder = RunRecorder{};
        FakeTarget target;
        if (!c.answer.empty())
            target.otherAnswers[c.frame] = c.answer;
        if (!c.offered) // GET without 0x82
            target.getAnswer = std::string("\x79\x0A\x31\x00\x01\x02\x11\x21\x31\x44\x63\x73\x92\x79", 14);
        auto run = makeRun(c.command, target);
        runToEnd(*run);
        EXPECT_TRUE(saw("protectionChanged " + operationName(c.command) + " failed"))
            << ::testing::PrintToString(recorder.events);
        EXPECT_NE(recorder.reason.find(c.says), std::string::npos) << recorder.reason;
        EXPECT_EQ(count(c.frame), c.offered ? 1 : 0);
    }
}

// A refusal of READ, WRITE or ERASE right after a good start-up is a protected chip's.
TEST_F(Protection, AProtectedChipsRefusalsAreNamedWithWhatLiftsThem)
{
    std::string reason;
    {
        FakeTarget readProtected;
        auto run = makeRun(RunOperation::Erase, readProtected);
        // ERASE's command byte refused, as a read-protected chip does.
        wire->onSend = [readProtected](ScriptedWire& w, const std::string& frame) mutable {
            if (frame == "\x44\xBB") {
                w.replies.push_back(NACK);
                return;
            }
            readProtected(w, frame);
        };
        runToEnd(*run);
        reason = recorder.reason;
    }
    EXPECT_TRUE(saw("chipProtected the chip is read-protected")) << ::testing::PrintToString(recorder.events);
    EXPECT_NE(reason.find("unprotect-read"), std::string::npos) << reason;

    wire = std::make_shared<ScriptedWire>();
    recorder = RunRecorder{};
    FakeTarget writeProtected;
    writeProtected.eraseListAnswers = {NACK};
    auto run = makeRun(RunOperation::Erase, writeProtected);
    run->setup().erasePages = {0};
    runToEnd(*run);
    reason = recorder.reason;
    EXPECT_TRUE(saw("chipProtected the chip refused the erase of 1 pages from page 0"))
        << ::testing::PrintToString(recorder.events);
    EXPECT_NE(reason.find("unprotect-write"), std::string::npos) << reason;
}

// F0/F1/F3 option bytes, each byte followed by its complement: RDP 0xA5 (off), USER,
// Data0 and Data1 left erased (0xFF, 0xFF: no mismatch, as the chips take it), no WRP.
std::string f1OptionBytes()
{
    return std::string("\xA5\x5A" "\xFF\x00" "\xFF\xFF" "\xFF\xFF" "\xFF\x00" "\xFF\x00" "\xFF\x00" "\xFF\x00", 16);
}

TEST_F(Protection, OptionBytesWhoseComplementsDoNotMatchAreSaidInconsistentAndFailTheRun)
{
    struct Case {
        const char* name;
        std::string idAnswer;
        std::function<void(std::string&)> change;
        std::string error;             // empty: the run succeeds
        std::vector<std::string> says; // among the lines that tell what the bytes mean
    };
    const std::string f1Id("\x79\x01\x04\x10\x79", 5);
    const std::string level0 = "read-out protection: level 0 (off)";
    for (const Case& c : std::vector<Case>{
             {"F1 matching", f1Id, [](std::string&) {}, "", {level0}},
             {"F1 RDP", f1Id, [](std::string& b) { b[1] = 0x00; }, "differ: RDP (",
              {"inconsistent option byte: RDP 0xA5, complement 0x00"}},
             {"F1 USER and WRP3", f1Id,
              [](std::string& b) {
                  b[2] = static_cast<char>(0xFE);
                  b[14] = 0x00;
              },
              "differ: USER, WRP3 (",
              {"inconsistent option byte: USER 0xFE, complement 0x00",
               "inconsistent option byte: WRP3 0x00, complement 0x00"}},
             // F4 keeps no complements beside its option bytes: nothing to compare.
             {"F4", idReply, [](std::string& b) { b = std::string("\xEC\xAA", 2) + std::string(14, '\xFF'); }, "",
              {level0}},
         }) {
        SCOPED_TRACE(c.name);
        wire = std::make_shared<ScriptedWire>();
        recorder = RunRecorder{};
        std::string image = f1OptionBytes();
        c.change(image);
        FakeTarget target;
        target.idAnswer = c.idAnswer;
        target.read = [image](uint32_t, size_t count) {
            std::string bytes = image;
            bytes.resize(count, '\xFF');
            return std::optional<std::string>(bytes);
        };
        auto run = makeRun(RunOperation::ReadOptionBytes, target);
        struct Meaning : RunObserver {
            std::vector<std::string> lines;
            void optionBytesRead(uint32_t, const std::string&, const std::vector<std::string>& said, bool) override
            {
                lines = said;
            }
        };
        const auto said = std::make_shared<Meaning>();
        run->addObserver(said);
        const std::vector<std::string>& meaning = said->lines;
        runToEnd(*run);
        if (c.error.empty()) {
            EXPECT_TRUE(recorder.result.ok()) << recorder.result.text;
        } else {
            EXPECT_EQ(recorder.result.kind, RunResult::Kind::TargetFailed);
            EXPECT_NE(recorder.result.text.find(c.error), std::string::npos) << recorder.result.text;
            EXPECT_EQ(std::count_if(meaning.begin(), meaning.end(),
                                    [](const std::string& l) { return l.find("read-out protection") == 0; }),
                      0)
                << "no decoding of bytes the chip does not run with";
        }
        for (const std::string& line : c.says)
            EXPECT_NE(std::find(meaning.begin(), meaning.end(), line), meaning.end())
                << line << "\n" << ::testing::PrintToString(meaning);
    }
}

} // namespace
