// The check program's client against a scripted far end: a bootloader that runs a
// scripted check program once GO has started it where the program was written.
#include "BootFrames.h"
#include "CheckProgram.h"
#include "CheckProgramWay.h"
#include "CheckProgramWire.h"
#include "ScriptedRun.h"
#include "StepOnChipIdentified.h"
#include "TempPath.h"

#include <fstream>


namespace {

using namespace CheckProgramWire;

constexpr uint32_t flashStart = 0x08000000;
const Devices::DeviceInfo& f407() { return *Devices::findDevice(0x413); }

std::string flashPattern(size_t n)
{
    std::string bytes;
    for (size_t i = 0; i < n; ++i)
        bytes += static_cast<char>((i * 131 + 17) ^ (i >> 9));
    return bytes;
}

// How the scripted program's Nth answer (from 1) goes out; "" sends nothing.
using AnswerShape = std::function<std::vector<std::string>(const std::string& answer, int number)>;

struct FarEnd {
    FakeTarget bootloader;
    std::string flash = flashPattern(160 * 1024);
    AnswerShape shape = [](const std::string& answer, int) { return std::vector<std::string>{answer}; };
    bool comesBack = true; // the chip restarts in its bootloader after the reset request

    enum class Mode { Bootloader, GoAddress, Program, Gone } mode = Mode::Bootloader;
    int answers = 0;
    int requests = 0;
    int goes = 0;

    void operator()(ScriptedWire& w, const std::string& frame)
    {
        switch (mode) {
        case Mode::Bootloader:
            if (frame == "\x21\xDE")
                mode = Mode::GoAddress;
            bootloader(w, frame);
            return;
        case Mode::GoAddress:
            bootloader(w, frame);
            ++goes;
            mode = frame == BootFrames::address(checkProgramFor(f407())->address) ? Mode::Program : Mode::Bootloader;
            return;
        case Mode::Program:
            runProgram(w, frame);
            return;
        case Mode::Gone:
            return;
        }
    }

    void runProgram(ScriptedWire& w, const std::string& request)
    {
        ++requests;
        if (!isRequest(request))
            return; // the program passes over what is no request
        const char kind = request[2];
        const uint32_t address = wordAt(request, 4);
        const uint32_t length = wordAt(request, 8);
        uint32_t value = 0;
        if (kind == 'C')
            value = crcFrom(wordAt(request, 12), flash.substr(address - flashStart, length));
        for (const std::string& piece : shape(answer(kind, uint8_t(request[3]), address, value), ++answers))
            w.replies.push_back(piece);
        if (kind == 'R')
            mode = comesBack ? Mode::Bootloader : Mode::Gone;
    }
};

struct WayOutcome {
    std::optional<uint32_t> crc;
    bool finished = false;
};

class CheckProgramScripted : public EngineScripted {
protected:
    // No pause between synchronisations, none for the program to start or the chip to restart.
    static BootTiming quickTiming()
    {
        BootTiming timing;
        timing.syncPauseMs = 0;
        timing.syncAttempts = 3;
        timing.chipRestartMs = 0;
        timing.programStartMs = 0;
        return timing;
    }

    // Runs GET ID against far; once the chip is identified, asks the check program for the
    // CRC of length bytes from the flash start and then finishes with it.
    WayOutcome askInsideRun(std::shared_ptr<FarEnd> far, uint32_t length, uint32_t address = flashStart)
    {
        far->bootloader.read = [](uint32_t, size_t) { return std::optional<std::string>(std::string("\x00\x04", 2)); };
        auto run = makeRun(RunOperation::GetId);
        wire->onSend = [far](ScriptedWire& w, const std::string& frame) { (*far)(w, frame); };
        run->setup().timing = quickTiming();
        WayOutcome outcome;
        run->addObserver(std::make_shared<StepOnChipIdentified>([&, raw = run.get()] {
            CheckProgramWay way(*raw, f407());
            outcome.crc = way.crcOf(address, length);
            outcome.finished = way.finish();
        }));
        runToEnd(*run);
        return outcome;
    }
};

TEST_F(CheckProgramScripted, WritesItsProgramOnceAndGetsTheCrcOfALongRangeInPieces)
{
    auto far = std::make_shared<FarEnd>();
    const WayOutcome outcome = askInsideRun(far, 100 * 1024);
    ASSERT_TRUE(outcome.crc.has_value()) << recorder.reason;
    EXPECT_EQ(*outcome.crc, crcFrom(0xFFFFFFFF, far->flash.substr(0, 100 * 1024)));
    EXPECT_TRUE(outcome.finished);
    EXPECT_TRUE(recorder.result.ok()) << recorder.result.text;
    // The program with its parameter block, at its load address, in WRITE MEMORY blocks.
    const CheckProgramLoad load = *checkProgramFor(f407());
    std::string written;
    uint32_t next = load.address;
    for (const FakeTarget::Write& write : *far->bootloader.writes) {
        EXPECT_EQ(write.address, next);
        const std::string data = write.frame.substr(1, write.frame.size() - 2);
        written += data;
        next += static_cast<uint32_t>(data.size());
    }
    EXPECT_EQ(written, load.bytes);
    EXPECT_EQ(far->goes, 1);
    // 64 KiB and 36 KiB, then the reset; the chip was synchronised with again, which
    // the front ends are not told of as a second connection.
    EXPECT_EQ(far->requests, 3);
    EXPECT_EQ(far->mode, FarEnd::Mode::Bootloader);
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "connected"), 1);
}

struct UnreadableRange {
    uint32_t address;
    uint32_t length;
};

class CheckProgramRefuses : public CheckProgramScripted, public testing::WithParamInterface<UnreadableRange> {};

TEST_P(CheckProgramRefuses, ARangeItCannotReadWithoutStartingTheProgram)
{
    auto far = std::make_shared<FarEnd>();
    const WayOutcome outcome = askInsideRun(far, GetParam().length, GetParam().address);
    EXPECT_FALSE(outcome.crc.has_value());
    EXPECT_TRUE(outcome.finished) << "nothing was started, so the chip never left its bootloader";
    EXPECT_TRUE(far->bootloader.writes->empty());
    EXPECT_EQ(recorder.result.kind, RunResult::Kind::TargetFailed);
    EXPECT_NE(recorder.result.text.find("whole words of the chip's flash or RAM"), std::string::npos)
        << recorder.result.text;
}

// Off a word boundary, not whole words, past the flash's end, outside flash and RAM.
INSTANTIATE_TEST_SUITE_P(Cases, CheckProgramRefuses,
                         testing::Values(UnreadableRange{flashStart + 2, 64}, UnreadableRange{flashStart, 62},
                                         UnreadableRange{0x080FFFFC, 8}, UnreadableRange{0x40000000, 4}));

struct DamageCase {
    const char* name;
    AnswerShape shape;
    bool recovers; // asked again, the second answer is whole
    const char* reason;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> flipBit(const std::string& answer, size_t at)
{
    std::string damaged = answer;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x04);
    return {damaged};
}

const DamageCase damageCases[] = {
    {"AFlippedBitInTheCrcOnce", [](const std::string& a, int n) { return n == 1 ? flipBit(a, 9) : std::vector{a}; },
     true, ""},
    {"AFlippedBitInTheCrcEveryTime", [](const std::string& a, int) { return flipBit(a, 9); }, false,
     "answer is damaged: its check is wrong"},
    {"ALengthThatIsNotAnAnswers", [](const std::string& a, int) { return flipBit(a, 1); }, false,
     "answer is damaged: its length says 20"},
    {"ShortOnce", [](const std::string& a, int n) { return n == 1 ? std::vector{a.substr(0, 11)} : std::vector{a}; },
     true, ""},
    {"ShortEveryTime", [](const std::string& a, int) { return std::vector{a.substr(0, 11)}; }, false,
     "answer is damaged: 11 of its 16 bytes came"},
    {"InPieces", [](const std::string& a, int) { return std::vector{a.substr(0, 3), a.substr(3, 9), a.substr(12)}; },
     true, ""},
    {"ALateAnswerToAnEarlierRequestFirst",
     [](const std::string& a, int n) {
         if (n != 2)
             return n == 1 ? std::vector<std::string>{} : std::vector{a};
         const std::string stale = answer('C', uint8_t(a[3] - 1), wordAt(a, 4), 0x12345678);
         return std::vector{stale, a};
     },
     true, ""},
    {"NeverAnswers", [](const std::string&, int) { return std::vector<std::string>{}; }, false,
     "answer did not come within"},
};

class CheckProgramDamage : public CheckProgramScripted, public testing::WithParamInterface<DamageCase> {};

TEST_P(CheckProgramDamage, IsDetectedByTheFramesLengthAndCheck)
{
    auto far = std::make_shared<FarEnd>();
    const DamageCase& c = GetParam();
    // The reset's answer is left whole, so that only the CRC's damage shows.
    far->shape = [shape = c.shape](const std::string& a, int n) {
        return a[2] == 'R' ? std::vector{a} : shape(a, n);
    };
    const WayOutcome outcome = askInsideRun(far, 4096);
    EXPECT_TRUE(outcome.finished) << recorder.result.text;
    if (c.recovers) {
        ASSERT_TRUE(outcome.crc.has_value()) << recorder.result.text;
        EXPECT_EQ(*outcome.crc, crcFrom(0xFFFFFFFF, far->flash.substr(0, 4096)));
        EXPECT_TRUE(recorder.result.ok()) << recorder.result.text;
        return;
    }
    EXPECT_FALSE(outcome.crc.has_value());
    EXPECT_EQ(recorder.result.kind, RunResult::Kind::TargetFailed);
    EXPECT_NE(recorder.result.text.find(c.reason), std::string::npos) << recorder.result.text;
    EXPECT_EQ(far->requests, 3) << "asked twice, then the reset";
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckProgramDamage, testing::ValuesIn(damageCases),
                         [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(CheckProgramScripted, AChipThatDoesNotComeBackFailsTheRunSayingToResetTheBoard)
{
    auto far = std::make_shared<FarEnd>();
    far->comesBack = false;
    const WayOutcome outcome = askInsideRun(far, 4096);
    EXPECT_TRUE(outcome.crc.has_value());
    EXPECT_FALSE(outcome.finished);
    EXPECT_EQ(recorder.result.kind, RunResult::Kind::TargetFailed);
    EXPECT_NE(recorder.result.text.find("did not come back into its bootloader"), std::string::npos)
        << recorder.result.text;
    EXPECT_NE(recorder.result.text.find("reset the board"), std::string::npos) << recorder.result.text;
    EXPECT_EQ(count("\x7F"), 1 + 3) << "the first synchronisation, then the three attempts after the reset";
}

// A refused GO started nothing: the bootloader, still listening, gets no program frame
// (which it would take for commands).
TEST_F(CheckProgramScripted, AGoTheBootloaderRefusesIsFollowedByNoProgramFrame)
{
    auto far = std::make_shared<FarEnd>();
    far->bootloader.goRefused = true;
    const WayOutcome outcome = askInsideRun(far, 4096);
    EXPECT_FALSE(outcome.crc.has_value());
    EXPECT_TRUE(outcome.finished);
    EXPECT_NE(recorder.result.text.find("the check program could not be started"), std::string::npos)
        << recorder.result.text;
    for (const std::string& frame : wire->sent)
        EXPECT_NE(static_cast<unsigned char>(frame[0]), 0xA5) << "a program frame went to the bootloader";
}

TEST_F(CheckProgramScripted, AResetWhoseAnswerIsLostStillFindsTheChipBack)
{
    auto far = std::make_shared<FarEnd>();
    far->shape = [](const std::string& a, int) { return a[2] == 'R' ? std::vector<std::string>{} : std::vector{a}; };
    const WayOutcome outcome = askInsideRun(far, 4096);
    EXPECT_TRUE(outcome.crc.has_value());
    EXPECT_TRUE(outcome.finished);
    EXPECT_TRUE(recorder.result.ok()) << recorder.result.text;
}

// Stopped while the program works out a verify's CRC, and mute from then on: the run
// gives no verdict on the flash (no verify line), ends stopped, and says to reset the
// board where the chip did not come back into its bootloader.
TEST_F(CheckProgramScripted, AStopDuringItsVerifyGivesNoVerdictAndSaysWhereTheChipIs)
{
    for (const bool comesBack : {true, false}) {
        SCOPED_TRACE(comesBack ? "comes back" : "does not come back");
        wire = std::make_shared<ScriptedWire>();
        recorder = RunRecorder{};
        auto far = std::make_shared<FarEnd>();
        far->comesBack = comesBack;
        far->shape = [](const std::string&, int) { return std::vector<std::string>{}; };
        far->bootloader.read = [](uint32_t, size_t count) { return std::optional<std::string>(std::string(count, '\0')); };
        auto run = makeRun(RunOperation::Upload);
        recorder.attachAll(*run);
        const std::string path = tempPath("stopped_verify.bin");
        std::ofstream(path, std::ios::binary) << flashPattern(48 * 1024);
        run->setup().firmwarePath = path;
        run->setup().firmwareKind = ImageKind::Bin;
        run->setup().rawImageAddress = flashStart;
        run->setup().verify = true;
        run->setup().timing = quickTiming();
        wire->onSend = [far, r = run.get()](ScriptedWire& w, const std::string& frame) {
            if (far->mode == FarEnd::Mode::Program && far->requests == 0)
                r->setThreadStop(true);
            (*far)(w, frame);
        };
        runToEnd(*run);
        EXPECT_EQ(far->goes, 1) << "the check program was started";
        EXPECT_EQ(recorder.result.kind, RunResult::Kind::Stopped) << recorder.result.text;
        for (const std::string& event : recorder.events)
            EXPECT_EQ(event.rfind("verified", 0), std::string::npos) << event;
        EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "chipOutsideBootloader"), comesBack ? 0 : 1);
    }
}

} // namespace
