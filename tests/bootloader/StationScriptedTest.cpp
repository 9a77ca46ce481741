// What an upload does for a production station, against the scripted far end: the
// chip's unique id read where the device table puts it, a serial number written after
// the verify (or refused before anything is erased), and tries again for a target that
// does not answer.
#include "BootFrames.h"
#include "ScriptedRun.h"
#include "TempPath.h"

#include <cstdio>
#include <fstream>
#include <map>

namespace {

constexpr uint32_t flashStart = 0x08000000;
constexpr uint32_t flashSize = 512 * 1024; // an F407xE, as its flash size register says

// The board's memory as READ MEMORY sees it: flash (erased unless written or set), the
// flash size register, and factory bytes; any other address is refused.
struct FakeMemory {
    std::map<uint32_t, char> factory;
    std::map<uint32_t, char> flash; // bytes set before the run
    std::shared_ptr<std::vector<FakeTarget::Write>> writes;
    std::map<uint32_t, char> corrupt; // written cells that read back otherwise
    std::optional<uint32_t> refusedOnceWritten; // a READ MEMORY from here, once written to, is refused
    std::vector<std::pair<uint32_t, size_t>> reads;

    std::optional<std::string> read(uint32_t address, size_t count)
    {
        reads.emplace_back(address, count);
        const auto writtenHere = [&](const FakeTarget::Write& w) { return w.address == address; };
        if (address == refusedOnceWritten && std::any_of(writes->begin(), writes->end(), writtenHere))
            return std::nullopt;
        std::string bytes;
        for (uint32_t at = address; at < address + count; ++at) {
            const auto byte = byteAt(at);
            if (!byte)
                return std::nullopt;
            bytes += *byte;
        }
        return bytes;
    }
    std::optional<char> byteAt(uint32_t at) const
    {
        for (auto w = writes->rbegin(); w != writes->rend(); ++w)
            if (at >= w->address && at < w->address + w->frame.size() - 2) {
                const auto wrong = corrupt.find(at);
                return wrong != corrupt.end() ? wrong->second : w->frame[1 + at - w->address];
            }
        if (const auto set = flash.find(at); set != flash.end())
            return set->second;
        if (at >= flashStart && at < flashStart + flashSize)
            return char(0xFF);
        if (const auto fact = factory.find(at); fact != factory.end())
            return fact->second;
        return std::nullopt;
    }
    void setFactory(uint32_t address, const std::string& bytes)
    {
        for (size_t i = 0; i < bytes.size(); ++i)
            factory[address + static_cast<uint32_t>(i)] = bytes[i];
    }
};

// A counter in memory that says what became of each number it handed out.
struct FakeNumbers : SerialNumbers {
    uint64_t next = 1000;
    int taken = 0;
    std::vector<uint64_t> kept;
    std::optional<std::string> refusal;
    std::optional<std::string> keepError; // the counter cannot move: keep fails so

    class FakeLease : public Lease {
    public:
        FakeLease(FakeNumbers& numbers, uint64_t number) : FNumbers(numbers), FNumber(number) {}
        uint64_t number() const override { return FNumber; }
        std::optional<std::string> keep() override
        {
            if (FNumbers.keepError)
                return FNumbers.keepError;
            FNumbers.kept.push_back(FNumber);
            FNumbers.next = FNumber + 1;
            return std::nullopt;
        }

    private:
        FakeNumbers& FNumbers;
        uint64_t FNumber;
    };

    std::string unreadSeen; // the reason the run gave for an id it could not read
    std::optional<std::string> refusalFor(const std::string&, const std::string& unread) override
    {
        unreadSeen = unread;
        return refusal;
    }
    std::unique_ptr<Lease> take(const std::string&, const std::function<bool()>&, std::string&) override
    {
        ++taken;
        return std::make_unique<FakeLease>(*this, next);
    }
};

// What the run reports for a station, besides the recorder's events.
struct StationEvents : RunObserver {
    std::vector<BoardIdentity> boards;
    std::vector<std::string> serialNumbers; // "1000 0x0807F000 ok"
    void boardIdentified(const BoardIdentity& board) override { boards.push_back(board); }
    void serialNumberWritten(uint64_t number, uint32_t address, SerialNumberState state) override
    {
        const char* const states[] = {" ok", " unconfirmed", " failed"};
        serialNumbers.push_back(std::to_string(number) + " " + BootFrames::hex8(address) +
                                states[static_cast<int>(state)]);
    }
};

std::string idReplyOf(uint16_t productId)
{
    return std::string{'\x79', '\x01', char(productId >> 8), char(productId & 0xFF), '\x79'};
}

class StationScripted : public EngineScripted {
protected:
    void SetUp() override
    {
        memory->writes = target.writes;
        memory->setFactory(0x1FFF7A22, std::string("\x00\x02", 2)); // 512 KB
        target.read = [m = memory](uint32_t address, size_t count) { return m->read(address, count); };
    }
    std::shared_ptr<CommandRun> makeUpload(const std::string& image = "\x01\x02\x03\x04\x05\x06\x07\x08")
    {
        const std::string path = tempPath("station.bin");
        std::ofstream(path, std::ios::binary) << image;
        auto run = makeRun(RunOperation::Upload, target);
        run->setup().firmwarePath = path;
        run->setup().firmwareKind = ImageKind::Bin;
        run->setup().rawImageAddress = flashStart;
        run->setup().verify = true;
        run->setup().readUniqueId = true;
        run->addObserver(events);
        return run;
    }
    void planSerialNumber(CommandRun& run, uint32_t address, const char* format = "u32le")
    {
        run.setup().serialNumber = SerialNumberPlan{address, *SerialNumberFormat::parse(format), numbers};
    }
    std::vector<FakeTarget::Write> writesAt(uint32_t address) const
    {
        std::vector<FakeTarget::Write> found;
        for (const auto& w : *target.writes)
            if (w.address == address)
                found.push_back(w);
        return found;
    }

    FakeTarget target;
    std::shared_ptr<FakeMemory> memory = std::make_shared<FakeMemory>();
    std::shared_ptr<FakeNumbers> numbers = std::make_shared<FakeNumbers>();
    std::shared_ptr<StationEvents> events = std::make_shared<StationEvents>();
};

struct UniqueIdCase {
    const char* name;
    uint16_t productId;
    std::vector<std::pair<uint32_t, std::string>> factory; // words as memory holds them
    std::vector<std::pair<uint32_t, size_t>> reads;        // the unique id's READ MEMORY
    std::string uniqueId;                                  // as reported
    std::string missing;                                   // part of the reason when none
    friend void PrintTo(const UniqueIdCase& c, std::ostream* os) { *os << c.name; }
};

class UniqueIdRead : public StationScripted, public ::testing::WithParamInterface<UniqueIdCase> {};

// The id is the 96-bit number, highest byte first, of three little-endian words; a chip
// that does not give it leaves it unknown with the reason, and the upload goes on.
TEST_P(UniqueIdRead, TakesTheWordsWhereTheChipKeepsThem)
{
    const UniqueIdCase& c = GetParam();
    target.idAnswer = idReplyOf(c.productId);
    for (const auto& [address, bytes] : c.factory)
        memory->setFactory(address, bytes);
    auto run = makeUpload();
    runToEnd(*run);
    EXPECT_TRUE(recorder.result.ok()) << recorder.result.text;
    ASSERT_EQ(events->boards.size(), 1u);
    const BoardIdentity& board = events->boards.front();
    EXPECT_EQ(board.uniqueId, c.uniqueId);
    EXPECT_NE(board.uniqueIdMissing.find(c.missing), std::string::npos) << board.uniqueIdMissing;
    char chipId[8];
    std::snprintf(chipId, sizeof chipId, "%X", c.productId);
    EXPECT_EQ(board.chipId, chipId);
    EXPECT_EQ(board.bootloaderVersion, 0x31);
    std::vector<std::pair<uint32_t, size_t>> idReads;
    for (const auto& read : memory->reads)
        if (read.first >= 0x1FF80000 && read.first != 0x1FFF7A22 && read.first != 0x1FF800CC)
            idReads.push_back(read);
    EXPECT_EQ(idReads, c.reads);
}

const std::string words = std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C", 12);

INSTANTIATE_TEST_SUITE_P(
    Chips, UniqueIdRead,
    ::testing::Values(
        UniqueIdCase{"F4InOneRead", 0x413, {{0x1FFF7A10, words}}, {{0x1FFF7A10, 12}}, "0C0B0A090807060504030201", ""},
        UniqueIdCase{"L1ThirdWordApart",
                     0x427,
                     {{0x1FF800D0, words.substr(0, 8)}, {0x1FF800E4, words.substr(8)}},
                     {{0x1FF800D0, 8}, {0x1FF800E4, 4}},
                     "0C0B0A090807060504030201",
                     ""},
        UniqueIdCase{"Refused", 0x413, {}, {{0x1FFF7A10, 12}}, "", "READ MEMORY at 0x1FFF7A10 failed"},
        UniqueIdCase{"ChipNotInTheTable", 0xFFF, {}, {}, "", "does not know chip 0xFFF"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SerialCase {
    const char* name;
    uint32_t address;
    const char* format;
    uint32_t blockAddress; // widened to whole words
    std::string block;
};

class SerialNumberWrite : public StationScripted, public ::testing::WithParamInterface<SerialCase> {};

// After the verify: one WRITE MEMORY of the number (erased bytes around it), read back,
// and only then is the counter moved on.
TEST_P(SerialNumberWrite, WritesTheNumberAfterTheVerifyAndKeepsIt)
{
    const SerialCase& c = GetParam();
    auto run = makeUpload();
    planSerialNumber(*run, c.address, c.format);
    runToEnd(*run);
    EXPECT_TRUE(recorder.result.ok()) << recorder.result.text;
    const auto written = writesAt(c.blockAddress);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written.front().frame, BootFrames::dataBlock(c.block));
    EXPECT_EQ(target.writes->back().address, c.blockAddress) << "written last, after the image";
    EXPECT_EQ(numbers->kept, std::vector<uint64_t>{1000});
    EXPECT_EQ(events->serialNumbers, std::vector<std::string>{"1000 " + BootFrames::hex8(c.address) + " ok"});
    // Read back: the number's block is read after it was written.
    EXPECT_EQ(memory->reads.back(), (std::pair<uint32_t, size_t>(c.blockAddress, c.block.size())));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SerialNumberWrite,
    ::testing::Values(SerialCase{"U32", 0x0807F000, "u32le", 0x0807F000, std::string("\xE8\x03\x00\x00", 4)},
                      SerialCase{"AsciiOffAWord", 0x0807F002, "ascii:6", 0x0807F000, "\xFF\xFF" "001000"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    uint32_t address;
    std::map<uint32_t, char> flash; // set before the run
    std::optional<std::string> numbersRefuse;
    std::string reason; // part of the run's result
};

class SerialNumberRefusal : public StationScripted, public ::testing::WithParamInterface<RefusalCase> {};

// Refused before the erase: the board is left as it was and no number is taken.
TEST_P(SerialNumberRefusal, LeavesTheBoardUntouched)
{
    const RefusalCase& c = GetParam();
    memory->flash = c.flash;
    numbers->refusal = c.numbersRefuse;
    auto run = makeUpload(std::string(2048, '\x5A'));
    planSerialNumber(*run, c.address);
    runToEnd(*run);
    EXPECT_EQ(recorder.result.kind, RunResult::Kind::TargetFailed);
    EXPECT_NE(recorder.result.text.find(c.reason), std::string::npos) << recorder.result.text;
    EXPECT_EQ(count("\x44\xBB"), 0) << "erased";
    EXPECT_TRUE(target.writes->empty());
    EXPECT_EQ(numbers->taken, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Places, SerialNumberRefusal,
    ::testing::Values(RefusalCase{"OnTheImagesLastWord", 0x080007FC, {}, {}, "holds bytes of the image"},
                      RefusalCase{"NotErased", 0x0807F000, {{0x0807F003, '\x00'}}, {}, "is not erased"},
                      RefusalCase{"OutsideTheFlash", 0x0807FFFE, {}, {}, "lies outside the flash"},
                      RefusalCase{"BoardNumberedBefore", 0x0807F000, {}, "has serial number 7 already",
                                  "has serial number 7 already"}),
    [](const auto& info) { return std::string(info.param.name); });

// Flash in the image's own first sector is erased by the image's erase, whatever it holds.
TEST_F(StationScripted, APlaceInTheImagesOwnPagesNeedsNoErasedCheck)
{
    memory->flash = {{0x08003000, '\x00'}};
    auto run = makeUpload();
    planSerialNumber(*run, 0x08003000);
    runToEnd(*run);
    EXPECT_TRUE(recorder.result.ok()) << recorder.result.text;
    EXPECT_EQ(numbers->kept, std::vector<uint64_t>{1000});
}

// What happens around the number's WRITE MEMORY on its way to the board.
enum class SerialMishap { ReadBackFlipped, ReadBackRefused, WriteUnanswered, StoppedBeforeReadBack, WriteRefused };

struct SerialMishapCase {
    const char* name;
    SerialMishap mishap;
    RunResult::Kind result;
    std::string reason;    // part of the run's result; empty: not checked
    std::string state;     // as StationEvents names it
    bool kept;             // the counter moved past the number
};

class SerialNumberMishap : public StationScripted, public ::testing::WithParamInterface<SerialMishapCase> {};

// Once the number's write went out unrefused, the board may hold it: the counter moves
// past it whatever follows, so the next board never gets the same number. A write the
// chip refused gives the number back.
TEST_P(SerialNumberMishap, ANumberThatWentOutIsNeverHandedOutAgain)
{
    const SerialMishapCase& c = GetParam();
    constexpr uint32_t place = 0x0807F000;
    if (c.mishap == SerialMishap::ReadBackFlipped)
        memory->corrupt = {{place + 1, '\x00'}};
    if (c.mishap == SerialMishap::ReadBackRefused)
        memory->refusedOnceWritten = place;
    auto run = makeUpload();
    planSerialNumber(*run, place);
    if (c.mishap == SerialMishap::WriteUnanswered || c.mishap == SerialMishap::StoppedBeforeReadBack ||
        c.mishap == SerialMishap::WriteRefused) {
        target.nackBlock = c.mishap == SerialMishap::WriteRefused ? 2 : 0; // the image's block, then the number's
        wire->onSend = [t = target, mishap = c.mishap, r = run.get()](ScriptedWire& w, const std::string& frame) mutable {
            const size_t writes = t.writes->size();
            t(w, frame);
            if (t.writes->size() == writes || t.writes->back().address != place)
                return;
            if (mishap == SerialMishap::WriteUnanswered)
                w.replies.pop_back();
            if (mishap == SerialMishap::StoppedBeforeReadBack)
                r->setThreadStop(true);
        };
    }
    BootTiming timing;
    timing.syncPauseMs = 0;
    timing.writeDataAckMs = 100;
    run->setup().timing = timing;
    runToEnd(*run);
    EXPECT_EQ(recorder.result.kind, c.result) << recorder.result.text;
    EXPECT_NE(recorder.result.text.find(c.reason), std::string::npos) << recorder.result.text;
    EXPECT_EQ(events->serialNumbers, std::vector<std::string>{"1000 0x0807F000 " + c.state});
    EXPECT_EQ(numbers->kept, c.kept ? std::vector<uint64_t>{1000} : std::vector<uint64_t>{});
    if (c.kept) {
        EXPECT_EQ(wire->connects, 1) << "a board that may hold its number is never tried again";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Mishaps, SerialNumberMishap,
    ::testing::Values(
        SerialMishapCase{"ReadBackFlipped", SerialMishap::ReadBackFlipped, RunResult::Kind::TargetFailed,
                         "written at 0x0807F000 but not confirmed (it reads back otherwise)", "unconfirmed", true},
        SerialMishapCase{"ReadBackRefused", SerialMishap::ReadBackRefused, RunResult::Kind::TargetFailed,
                         "but not confirmed (it could not be read back", "unconfirmed", true},
        SerialMishapCase{"WriteUnanswered", SerialMishap::WriteUnanswered, RunResult::Kind::TargetFailed,
                         "but not confirmed", "unconfirmed", true},
        SerialMishapCase{"StoppedBeforeReadBack", SerialMishap::StoppedBeforeReadBack, RunResult::Kind::Stopped, "",
                         "unconfirmed", true},
        SerialMishapCase{"WriteRefused", SerialMishap::WriteRefused, RunResult::Kind::TargetFailed, "", "failed",
                         false}),
    [](const auto& info) { return std::string(info.param.name); });

// A number whose bytes read as erased flash could never be told from no number: it is
// refused before it is written, and given back.
TEST_F(StationScripted, ANumberThatReadsAsErasedFlashIsNotWritten)
{
    numbers->next = 0xFFFFFFFF;
    auto run = makeUpload();
    planSerialNumber(*run, 0x0807F000);
    runToEnd(*run);
    EXPECT_EQ(recorder.result.kind, RunResult::Kind::TargetFailed);
    EXPECT_NE(recorder.result.text.find("reads as erased flash"), std::string::npos) << recorder.result.text;
    EXPECT_TRUE(writesAt(0x0807F000).empty());
    EXPECT_TRUE(numbers->kept.empty());
}

// The chip's id words are refused here: the counter hears why the id is unknown, so that
// a station keeping records can refuse a board it may have numbered already.
TEST_F(StationScripted, AnIdThatCouldNotBeReadIsToldToTheCounter)
{
    auto run = makeUpload();
    planSerialNumber(*run, 0x0807F000);
    runToEnd(*run);
    EXPECT_NE(numbers->unreadSeen.find("READ MEMORY at 0x1FFF7A10 failed"), std::string::npos) << numbers->unreadSeen;
}

// The board holds its number even though the counter could not move past it: the number
// is reported as the board's (so that the record keeps it), and the run fails.
TEST_F(StationScripted, ANumberOnTheBoardThatTheCounterCouldNotKeepIsStillReported)
{
    numbers->keepError = "disk full";
    auto run = makeUpload();
    planSerialNumber(*run, 0x0807F000);
    runToEnd(*run);
    EXPECT_EQ(recorder.result.kind, RunResult::Kind::TargetFailed);
    EXPECT_NE(recorder.result.text.find("is on the board, but the counter could not move past it: disk full"),
              std::string::npos)
        << recorder.result.text;
    EXPECT_EQ(events->serialNumbers, std::vector<std::string>{"1000 0x0807F000 ok"});
}

struct RetryCase {
    const char* name;
    int syncIgnored;     // sync bytes without an answer (two a try)
    int nackBlock;       // a write refused: the target answers and refuses
    bool dropOnGo;       // the link drops once GO is sent (after the serial number)
    int connects;        // tries made
    bool ok;
};

class UploadRetries : public StationScripted, public ::testing::WithParamInterface<RetryCase> {};

// Two tries more: a target that never answered or lost its link is tried again from the
// reset; one that answered and refused, or that holds its serial number, is not.
TEST_P(UploadRetries, TriesAgainOnlyWhatAnotherTryMayMend)
{
    const RetryCase& c = GetParam();
    target.syncIgnored = c.syncIgnored;
    target.nackBlock = c.nackBlock;
    auto run = makeUpload();
    if (c.dropOnGo) {
        run->setup().autoStart = true;
        wire->onSend = [t = target](ScriptedWire& w, const std::string& frame) mutable {
            t(w, frame);
            if (frame == std::string("\x21\xDE", 2))
                w.receiveError = LinkResult::Kind::ClosedByPeer;
        };
    }
    planSerialNumber(*run, 0x0807F000);
    BootTiming timing;
    timing.syncAttempts = 2;
    timing.syncPauseMs = 0;
    timing.retryPauseMs = 0;
    run->setup().timing = timing;
    run->setup().retries = 2;
    runToEnd(*run);
    EXPECT_EQ(wire->connects, c.connects);
    EXPECT_EQ(recorder.result.ok(), c.ok) << recorder.result.text;
    std::vector<std::string> retries;
    for (const std::string& e : recorder.events)
        if (e.rfind("retrying", 0) == 0)
            retries.push_back(e);
    std::vector<std::string> expected;
    for (int next = 2; next <= c.connects; ++next)
        expected.push_back("retrying " + std::to_string(next) + " of 3");
    EXPECT_EQ(retries, expected);
    EXPECT_EQ(numbers->kept.size(), c.ok || c.dropOnGo ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, UploadRetries,
    ::testing::Values(RetryCase{"AnswersTheSecondTry", 2, 0, false, 2, true},
                      RetryCase{"NeverAnswers", 100, 0, false, 3, false},
                      RetryCase{"RefusesAWrite", 0, 1, false, 1, false},
                      RetryCase{"LosesItsLinkHoldingItsNumber", 0, 0, true, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
