// The protection commands' exchanges and a protected chip's refusals, against a
// scripted target: what is sent, which answers count, and what the run says.
#include "ScriptedRun.h"

namespace {

const std::string readoutProtect("\x82\x7D", 2), readoutUnprotect("\x92\x6D", 2), writeProtect("\x63\x9C", 2),
    writeUnprotect("\x73\x8C", 2);

class Protection : public EngineScripted {
protected:
    std::shared_ptr<CommandRun> makeRun(TBootCmd command, FakeTarget target, LinkCapabilities capabilities = {})
    {
        wire->capabilities = capabilities;
        auto run = EngineScripted::makeRun(command, target);
        BootTiming timing;
        timing.syncPauseMs = 0;
        timing.protectionDoneMs = 300; // these targets answer at once or never
        timing.eraseReceives = 1;
        timing.eraseReceiveMs = 300;
        timing.chipRestartMs = 0;
        run->SetTiming(timing);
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
        auto run = makeRun(bcReadoutProtect, target);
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
        EXPECT_TRUE(saw("ProtectionEnd 130 ok")) << ::testing::PrintToString(recorder.events);
        // A plain port cannot reset the board into its bootloader: the user must.
        EXPECT_TRUE(saw("ChipResetItself"));
        EXPECT_EQ(last(), "Disconnected ok");
    }
}

TEST_F(Protection, WriteProtectSendsItsSectorListAndTheLinesBringTheBootloaderBack)
{
    FakeTarget target;
    target.otherAnswers[writeProtect] = ACK;
    auto run = makeRun(bcWriteProtect, target, {false, true, false});
    run->SetProtectSectors({0, 1, 5});
    runToEnd(*run);
    const auto at = std::find(wire->sent.begin(), wire->sent.end(), writeProtect);
    ASSERT_NE(at, wire->sent.end());
    ASSERT_NE(at + 1, wire->sent.end());
    EXPECT_EQ(*(at + 1), std::string("\x02\x00\x01\x05\x06", 5)); // N - 1, sectors, XOR
    EXPECT_TRUE(saw("ProtectionEnd 99 ok"));
    EXPECT_FALSE(saw("ChipResetItself"));
    // Synchronised again after the chip's own reset, through the boot lines.
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "Connected"), 2);
    EXPECT_EQ(last(), "Disconnected ok");
}

TEST_F(Protection, RefusalsAndWrongAnswersFailTheCommandSayingWhy)
{
    struct Case {
        const char* name;
        TBootCmd command;
        std::string frame;
        std::string answer;
        bool offered;
        const char* says;
    };
    for (const Case& c : {Case{"refused", bcWriteUnprotect, writeUnprotect, NACK, true, "is it read-protected already"},
                          Case{"not an ACK", bcReadoutUnprotect, readoutUnprotect, ACK + "\x55", true,
                               "bytes that are not its ACKs"},
                          Case{"silent", bcReadoutProtect, readoutProtect, "", true, "no answer"},
                          Case{"not offered", bcReadoutProtect, readoutProtect, ACK + ACK, false,
                               "does not offer READOUT PROTECT"}}) {
        SCOPED_TRACE(c.name);
        wire = std::make_shared<ScriptedWire>();
        recorder = RunRecorder{};
        FakeTarget target;
        if (!c.answer.empty())
            target.otherAnswers[c.frame] = c.answer;
        if (!c.offered) // GET without 0x82
            target.getAnswer = std::string("\x79\x0A\x31\x00\x01\x02\x11\x21\x31\x44\x63\x73\x92\x79", 14);
        std::string reason;
        auto run = makeRun(c.command, target);
        run->OnDisconnected = [&](CommandRun*, TBootCmd, const std::string& text, bool) { reason = text; };
        runToEnd(*run);
        EXPECT_TRUE(saw("ProtectionEnd " + std::to_string(c.command) + " timeout"))
            << ::testing::PrintToString(recorder.events);
        EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
        EXPECT_EQ(count(c.frame), c.offered ? 1 : 0);
    }
}

// A refusal of READ, WRITE or ERASE right after a good start-up is a protected chip's.
TEST_F(Protection, AProtectedChipsRefusalsAreNamedWithWhatLiftsThem)
{
    std::string reason;
    {
        FakeTarget readProtected;
        auto run = makeRun(bcExtendedErase, readProtected);
        // ERASE's command byte refused, as a read-protected chip does.
        wire->onSend = [readProtected](ScriptedWire& w, const std::string& frame) mutable {
            if (frame == "\x44\xBB") {
                w.replies.push_back(NACK);
                return;
            }
            readProtected(w, frame);
        };
        run->OnDisconnected = [&](CommandRun*, TBootCmd, const std::string& text, bool) { reason = text; };
        runToEnd(*run);
    }
    EXPECT_TRUE(saw("ChipProtected the chip is read-protected")) << ::testing::PrintToString(recorder.events);
    EXPECT_NE(reason.find("unprotect-read"), std::string::npos) << reason;

    wire = std::make_shared<ScriptedWire>();
    recorder = RunRecorder{};
    FakeTarget writeProtected;
    writeProtected.eraseListAnswers = {NACK};
    auto run = makeRun(bcExtendedErase, writeProtected);
    run->SetErasePages({0});
    run->OnDisconnected = [&](CommandRun*, TBootCmd, const std::string& text, bool) { reason = text; };
    runToEnd(*run);
    EXPECT_TRUE(saw("ChipProtected the chip refused the erase of 1 pages from page 0"))
        << ::testing::PrintToString(recorder.events);
    EXPECT_NE(reason.find("unprotect-write"), std::string::npos) << reason;
}

} // namespace
