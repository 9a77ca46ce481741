// The serial link's boot lines: the wiring text, which line moves which way, and
// what a port without modem lines says.
#include "LinkSettings.h"
#include "PtyPair.h"

#include <gtest/gtest.h>

#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

struct WiringCase {
    const char* text;
    const char* canonical; // nullptr: refused
};

class WiringText : public ::testing::TestWithParam<WiringCase> {};

TEST_P(WiringText, IsReadOrRefused)
{
    std::string error;
    const auto wiring = parseBootLines(GetParam().text, error);
    if (!GetParam().canonical) {
        EXPECT_FALSE(wiring);
        EXPECT_FALSE(error.empty());
        return;
    }
    ASSERT_TRUE(wiring) << error;
    EXPECT_EQ(bootLinesText(*wiring), GetParam().canonical);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WiringText,
    ::testing::Values(WiringCase{"none", "none"}, WiringCase{"rts-boot0-dtr-reset", "rts=boot0,dtr=reset"},
                      WiringCase{"DTR-BOOT0-RTS-RESET", "dtr=boot0,rts=reset"},
                      WiringCase{" rts=boot0, dtr=!reset ", "rts=boot0,dtr=!reset"},
                      WiringCase{"dtr=!reset", "dtr=!reset"}, WiringCase{"rts=!boot0", "rts=!boot0"},
                      WiringCase{"", nullptr}, WiringCase{"rts=boot1", nullptr}, WiringCase{"cts=reset", nullptr},
                      WiringCase{"rts=boot0,dtr=boot0", nullptr}, WiringCase{"rts=boot0,rts=reset", nullptr},
                      WiringCase{"rts", nullptr}, WiringCase{"rts=boot0,", nullptr}));

// Records what the link asks of the lines, in order: "rts 1", "dtr 0".
struct RecordingLines : ModemLineDriver {
    std::vector<std::string> changes;
    int answer = 0;
    int set(ModemLine line, bool asserted) override
    {
        changes.push_back(std::string(modemLineName(line)) + (asserted ? " 1" : " 0"));
        return answer;
    }
};

struct LineCase {
    const char* wiring;
    std::vector<std::string> boot0High; // then boot0 low, then a reset pulse
    std::vector<std::string> boot0Low;
    std::vector<std::string> reset;
};

class WiredLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(WiredLines, MoveAsTheWiringSays)
{
    std::string error;
    const auto wiring = parseBootLines(GetParam().wiring, error);
    ASSERT_TRUE(wiring) << error;
    auto lines = std::make_shared<RecordingLines>();
    SerialLinkTiming fast;
    fast.resetPulseMs = 0;
    fast.bootloaderStartMs = 0;
    SerialBoardLink link("/dev/ttyFAKE", 115200, *wiring, lines, fast);
    EXPECT_TRUE(link.capabilities().boardLines);
    EXPECT_TRUE(link.setBoot0(true).ok());
    EXPECT_EQ(lines->changes, GetParam().boot0High);
    lines->changes.clear();
    EXPECT_TRUE(link.setBoot0(false).ok());
    EXPECT_EQ(lines->changes, GetParam().boot0Low);
    lines->changes.clear();
    EXPECT_TRUE(link.pulseReset().ok());
    EXPECT_EQ(lines->changes, GetParam().reset);
}

INSTANTIATE_TEST_SUITE_P(Cases, WiredLines,
                         ::testing::Values(LineCase{"rts=boot0,dtr=!reset", {"rts 1"}, {"rts 0"}, {"dtr 0", "dtr 1"}},
                                           LineCase{"rts-boot0-dtr-reset", {"rts 1"}, {"rts 0"}, {"dtr 1", "dtr 0"}},
                                           LineCase{"dtr-boot0-rts-reset", {"dtr 1"}, {"dtr 0"}, {"rts 1", "rts 0"}},
                                           LineCase{"dtr=!boot0,rts=!reset", {"dtr 0"}, {"dtr 1"}, {"rts 0", "rts 1"}}));

TEST(SerialBoardLink, SaysWhatItCannotDrive)
{
    auto lines = std::make_shared<RecordingLines>();
    SerialBoardLink unwired("/dev/ttyFAKE", 115200, {}, lines);
    EXPECT_FALSE(unwired.capabilities().boardLines);
    const ControlResult none = unwired.pulseReset();
    EXPECT_EQ(none.outcome, ControlResult::Outcome::NotSupported);
    EXPECT_EQ(none.text, "this port cannot drive BOOT0/reset: choose the boot lines wiring");
    EXPECT_TRUE(lines->changes.empty());

    std::string error;
    SerialBoardLink resetOnly("/dev/ttyFAKE", 115200, *parseBootLines("dtr=!reset", error), lines);
    EXPECT_EQ(resetOnly.setBoot0(true).outcome, ControlResult::Outcome::NotSupported);
    EXPECT_EQ(resetOnly.showProgress(50).outcome, ControlResult::Outcome::NotSupported);
}

TEST(SerialBoardLink, APortWithoutModemLinesRefusesThemWithTheSystemsReason)
{
    PtyPair pty;
    std::string error;
    SerialBoardLink link(pty.slavePath, 115200, *parseBootLines("rts-boot0-dtr-reset", error));
    ASSERT_TRUE(link.open()) << link.lastResult().text;
    const ControlResult result = link.setBoot0(true);
    EXPECT_EQ(result.outcome, ControlResult::Outcome::Failed);
    EXPECT_EQ(result.text.rfind("cannot set rts on " + pty.slavePath + ": ", 0), 0u) << result.text;
    link.close();
}

TEST(SerialBoardLink, AResetIsReleasedEvenWhenTheLineRefusedToHoldIt)
{
    auto lines = std::make_shared<RecordingLines>();
    lines->answer = EIO;
    std::string error;
    SerialBoardLink link("/dev/ttyFAKE", 115200, *parseBootLines("dtr=reset", error), lines);
    EXPECT_EQ(link.pulseReset().outcome, ControlResult::Outcome::Failed);
    // The first refusal ends the pulse: nothing was held, so nothing is left held.
    EXPECT_EQ(lines->changes, (std::vector<std::string>{"dtr 1"}));
}

TEST(SerialBoardLink, APortBusyForAMomentIsOpenedOnALaterAttempt)
{
    PtyPair pty;
    SerialPort holder;
    holder.connect(pty.slavePath);
    ASSERT_TRUE(holder.lastResult().ok());
    SerialLinkTiming timing;
    timing.openRetryMs = 300;
    SerialBoardLink link(pty.slavePath, 115200, {}, nullptr, timing);
    // The holder lets go once the link's first attempt has opened the device (and found
    // it busy), so the link opens it on a later one.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, pty.slavePath.c_str(), IN_OPEN), 0);
    bool attemptSeen = false;
    std::thread release([&] {
        pollfd opened{watch, POLLIN, 0};
        attemptSeen = ::poll(&opened, 1, 10000) == 1;
        holder.close();
    });
    const bool opened = link.open();
    release.join();
    ::close(watch);
    EXPECT_TRUE(attemptSeen) << "the link never tried to open the device";
    EXPECT_TRUE(opened) << link.lastResult().text;
    link.close();

    SerialLinkTiming once;
    once.openAttempts = 1;
    SerialBoardLink missing("/dev/ttyNOSUCHPORT7", 115200, {}, nullptr, once);
    EXPECT_FALSE(missing.open());
    EXPECT_EQ(missing.lastResult().kind, LinkResult::Kind::Refused);
}

TEST(LinkSettings, ABitRateThatIsNotANumberOpensAt9600)
{
    EXPECT_EQ(bitRateFromText("fast"), 9600u);
    EXPECT_EQ(bitRateFromText(""), 9600u);
    EXPECT_EQ(bitRateFromText("76800"), 76800u);
    LinkSettings settings;
    settings.baud = "12x";
    EXPECT_EQ(makeLinkFactory(settings)()->lineBitRate(), 9600u);
    settings.kind = LinkSettings::Kind::BridgeModule;
    EXPECT_TRUE(makeLinkFactory(settings)()->capabilities().datagrams);
}

} // namespace
