// The chip's CRC against the scripted far end: GET CHECKSUM's exchange and the replies
// it must refuse, which way a verify takes, and a re-flash of only what changed.
#include "BootFrames.h"
#include "ChipCrc.h"
#include "RunLogLines.h"
#include "ScriptedRun.h"
#include "TempPath.h"

#include <fstream>
#include <set>

namespace {

// GET lists GET CHECKSUM (0xA1) after the usual commands.
const std::string getReplyWithChecksum =
    std::string("\x79\x0C\x31\x00\x01\x02\x11\x21\x31\x44\x63\x73\x82\x92\xA1\x79", 16);
// GET's reply of a bootloader without GO: the check program cannot be started either.
const std::string getReplyWithoutGo = std::string("\x79\x0A\x31\x00\x01\x02\x11\x31\x44\x63\x73\x82\x92\x79", 14);
const LinkCapabilities byteStream{false, false, false};
const LinkCapabilities datagrams{true, true, true};

uint32_t crcOf(const std::string& bytes)
{
    return chipCrc32({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

// What the chip sends once it has the CRC: an ACK, the CRC high byte first, their XOR.
std::string crcAnswer(uint32_t crc)
{
    std::string answer = ACK;
    unsigned char sum = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        answer += static_cast<char>(crc >> shift);
        sum ^= static_cast<unsigned char>(crc >> shift);
    }
    return answer + static_cast<char>(sum);
}

std::string pattern(size_t n, int seed = 3)
{
    std::string bytes;
    for (size_t i = 0; i < n; ++i)
        bytes += static_cast<char>(i * 7 + static_cast<size_t>(seed));
    return bytes;
}

class ChipCrcScripted : public EngineScripted {
protected:
    // An upload of image at the flash start of an STM32F405 (16 KB sectors first) whose
    // GET lists 0xA1, each reply reshaped on its way.
    std::shared_ptr<CommandRun> makeUpload(const std::string& image, FakeTarget target,
                                          LinkCapabilities capabilities = byteStream,
                                          ReplyReshape reshape = {})
    {
        writes = target.writes;
        wire->capabilities = capabilities;
        auto run = makeRun(RunOperation::Upload, target);
        if (reshape)
            wire->onSend = reshapedReplies(target, reshape);
        recorder.attachAll(*run);
        run->addObserver(std::make_shared<RunLogLines::Writer>([this](const std::string& line) { log.push_back(line); }));
        const std::string path = tempPath("crc_image.bin");
        std::ofstream(path, std::ios::binary) << image;
        run->setup().firmwarePath = path;
        run->setup().firmwareKind = ImageKind::Bin;
        run->setup().rawImageAddress = 0x08000000;
        run->setup().verify = true;
        return run;
    }
    // A target whose CRC answers are what answer makes of the right CRC of the flash as written.
    FakeTarget checksumTarget(std::function<std::optional<std::string>(uint32_t crc)> answer)
    {
        FakeTarget target;
        target.getAnswer = getReplyWithChecksum;
        target.checksum = [writes = target.writes, answer](uint32_t address, uint32_t length) {
            return answer(crcOf(writtenBytes(*writes, address, length)));
        };
        return target;
    }
    // A target whose flash holds the byte at bad with its lowest bit flipped, whether asked
    // for its CRC or read back.
    FakeTarget damagedAt(uint32_t bad)
    {
        FakeTarget target;
        target.getAnswer = getReplyWithChecksum;
        const auto damaged = [writes = target.writes, bad](uint32_t address, size_t count) {
            std::string bytes = writtenBytes(*writes, address, count);
            if (address <= bad && bad < address + count)
                bytes[bad - address] ^= 0x01;
            return bytes;
        };
        target.checksum = [damaged](uint32_t address, uint32_t length) {
            return std::optional<std::string>(crcAnswer(crcOf(damaged(address, length))));
        };
        target.read = [damaged](uint32_t address, size_t count) { return std::optional<std::string>(damaged(address, count)); };
        return target;
    }
    bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    std::vector<std::string> verifyEvents() const
    {
        std::vector<std::string> found;
        for (const auto& e : recorder.events)
            if (e.rfind("verified", 0) == 0 || e.rfind("crcDiffered", 0) == 0)
                found.push_back(e);
        return found;
    }

    std::shared_ptr<std::vector<FakeTarget::Write>> writes;
    std::vector<std::string> log;
};

struct ExchangeCase {
    const char* name;
    // What the chip answers after the initial value's ACK, made of the right CRC; nothing: a NACK of the size.
    std::function<std::optional<std::string>(uint32_t crc)> answer;
    std::string reason; // the start of the run's error text; empty: it verifies
    friend void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.name; }
};

class ChipCrcExchange : public ChipCrcScripted, public ::testing::WithParamInterface<ExchangeCase> {};

// Only an answer of the right shape whose check byte holds is taken for a CRC; anything
// else fails the run, never passes for a verified upload.
TEST_P(ChipCrcExchange, TakesOnlyAWellFormedAnswer)
{
    auto run = makeUpload(pattern(1000), checksumTarget(GetParam().answer));
    runToEnd(*run);
    const bool passes = GetParam().reason.empty();
    EXPECT_EQ(recorder.events.back(), passes ? "disconnected ok" : "disconnected failed");
    EXPECT_EQ(recorder.reason.rfind(GetParam().reason, 0), 0u) << recorder.reason;
    EXPECT_EQ(logged("[ VERIFY OK - CRC ]"), passes);
    EXPECT_EQ(count("\x11\xEE"), 1) << "READ MEMORY only for the flash size, never to verify";
    EXPECT_EQ(count("\xA1\x5E"), 1);
    // The whole written range in one request: its size in words, then (unless the size is
    // refused) the CRC unit's polynomial and initial value, each four bytes high first and
    // their XOR.
    const auto size = std::find(wire->sent.begin(), wire->sent.end(), std::string("\x00\x00\x00\xFA\xFA", 5));
    ASSERT_NE(size, wire->sent.end());
    const std::vector<std::string> rest(size + 1, wire->sent.end());
    const bool sizeRefused = !GetParam().answer(0);
    const std::vector<std::string> unitSetting{"\x04\xC1\x1D\xB7\x6F", std::string("\xFF\xFF\xFF\xFF\x00", 5)};
    EXPECT_EQ(rest, sizeRefused ? std::vector<std::string>() : unitSetting);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ChipCrcExchange,
    ::testing::Values(
        ExchangeCase{"Good", [](uint32_t crc) { return crcAnswer(crc); }, ""},
        ExchangeCase{"WrongCheckByte",
                     [](uint32_t crc) {
                         std::string a = crcAnswer(crc);
                         a.back() = static_cast<char>(a.back() ^ 0x40);
                         return std::optional<std::string>(a);
                     },
                     "the chip's CRC answer to GET CHECKSUM fails its check byte"},
        ExchangeCase{"SizeRefused", [](uint32_t) { return std::optional<std::string>(); },
                     "the target refused the GET CHECKSUM size (NACK)"},
        ExchangeCase{"Short", [](uint32_t crc) { return std::optional<std::string>(crcAnswer(crc).substr(0, 3)); },
                     "the target's answer to the GET CHECKSUM initial value ended after 3 of 6 bytes"},
        ExchangeCase{"Long", [](uint32_t crc) { return std::optional<std::string>(crcAnswer(crc) + ACK); },
                     "the target sent more bytes than the GET CHECKSUM initial value asked for"},
        ExchangeCase{"RefusedOnceReady", [](uint32_t crc) { return std::optional<std::string>(NACK + crcAnswer(crc).substr(1)); },
                     "the target refused the GET CHECKSUM range (NACK)"},
        ExchangeCase{"Silent", [](uint32_t) { return std::optional<std::string>(""); },
                     "the target's answer to the GET CHECKSUM initial value ended after 0 of 6 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChipCrcScripted, ARefusedCommandFailsTheVerify)
{
    FakeTarget target;
    target.getAnswer = getReplyWithChecksum;
    target.otherAnswers["\xA1\x5E"] = NACK;
    auto run = makeUpload(pattern(600), target);
    runToEnd(*run);
    EXPECT_EQ(recorder.reason, "the target refused GET CHECKSUM (NACK)");
    EXPECT_EQ(verifyEvents(), (std::vector<std::string>{"verified failed 0x08000000 crc"}));
}

// An image whose pages the erase command cannot name (0x43 names pages up to 255; this
// STM32L47x has 512) is refused before the chip is asked for any CRC, as a full upload
// of it is, with nothing erased or written.
TEST_F(ChipCrcScripted, AnImageTheEraseCannotTakeIsRefusedBeforeAnyCrc)
{
    FakeTarget target = checksumTarget([](uint32_t crc) { return crcAnswer(crc); });
    target.getAnswer[target.getAnswer.find('\x44')] = '\x43';
    target.idAnswer = std::string("\x79\x01\x04\x15\x79", 5);
    auto run = makeUpload(std::string(300 * 2048 + 16, '\x11'), target);
    run->setup().changedOnly = true;
    runToEnd(*run);
    EXPECT_NE(recorder.reason.find("cannot be named by the erase command 0x43"), std::string::npos) << recorder.reason;
    EXPECT_EQ(count("\xA1\x5E"), 0);
    EXPECT_EQ(count("\x43\xBC"), 0);
    EXPECT_TRUE(writes->empty());
}

// A read-protected chip lists GET CHECKSUM and refuses it, as it refuses READ MEMORY:
// the run says the chip may be protected and how to lift it, and writes nothing.
TEST_F(ChipCrcScripted, AChipThatRefusesGetChecksumIsToldAsProtected)
{
    FakeTarget target;
    target.getAnswer = getReplyWithChecksum;
    target.otherAnswers[std::string("\xA1\x5E", 2)] = NACK;
    target.read = [](uint32_t, size_t) { return std::optional<std::string>(); };
    auto run = makeUpload(pattern(4096), target);
    run->setup().changedOnly = true;
    runToEnd(*run);
    EXPECT_NE(recorder.reason.find("read-protected"), std::string::npos) << recorder.reason;
    EXPECT_TRUE(writes->empty());
}

// Through a bridge module: an answer in pieces is collected whole; one that comes twice
// may stand in for another range's, so the run cannot trust it.
TEST_F(ChipCrcScripted, DatagramsInPiecesPassAndRepeatsAreNotTrusted)
{
    const auto bytewise = [](const std::string& reply) {
        std::vector<std::string> pieces;
        for (const char c : reply)
            pieces.emplace_back(1, c);
        return pieces;
    };
    const auto twice = [](const std::string& reply) { return std::vector<std::string>{reply, reply}; };
    struct Case {
        const char* name;
        std::function<std::vector<std::string>(const std::string&)> reshape;
        std::string reason;
    };
    for (const Case& c : {Case{"Pieces", bytewise, ""},
                          Case{"Twice", twice, "replies came twice on the way"}}) {
        SCOPED_TRACE(c.name);
        wire = std::make_shared<ScriptedWire>();
        recorder = RunRecorder{};
        log.clear();
        auto run = makeUpload(pattern(1000), checksumTarget([](uint32_t crc) { return crcAnswer(crc); }), datagrams,
                              c.reshape);
        runToEnd(*run);
        EXPECT_EQ(recorder.events.back(), c.reason.empty() ? "disconnected ok" : "disconnected failed");
        EXPECT_EQ(recorder.reason.rfind(c.reason, 0), 0u) << recorder.reason;
        EXPECT_EQ(logged("[ VERIFY OK - CRC ]"), c.reason.empty());
    }
}

// A CRC that differs is asked again sector by sector; the sector that differs is read
// back for the first byte that does.
TEST_F(ChipCrcScripted, ADifferenceIsNamedBySectorThenByByte)
{
    // 20 KB across sectors 0 (16 KB) and 1.
    FakeTarget target = damagedAt(0x08004123);
    auto run = makeUpload(pattern(20 * 1024), target);
    runToEnd(*run);
    EXPECT_EQ(verifyEvents(), (std::vector<std::string>{"crcDiffered 0x08004000 4096 sector 1",
                                                        "verified failed 0x08004123 crc"}));
    EXPECT_TRUE(logged("[ CRC DIFFERS: sector 1, 0x08004000 to 0x08004FFF ]"));
    EXPECT_TRUE(logged("[ VERIFY FAILED at 0x08004123 ]"));
    EXPECT_EQ(recorder.reason, "the flash holds other bytes than were written, from 0x08004123");
    EXPECT_EQ(count("\xA1\x5E"), 3) << "the range, then sectors 0 and 1";
    EXPECT_EQ(count("\x11\xEE"), 1 + 2) << "the flash size, then sector 1 up to the byte";
}

// A chip that refuses the optional read of its flash size register (an unknown or
// special part) and then fails its verify: the verify is the reason, whichever way it took.
TEST_F(ChipCrcScripted, AVerifyFailureIsTheReasonWhateverWasRefusedBefore)
{
    struct Case {
        const char* name;
        bool readBack;
        std::string reason;
    };
    for (const Case& c : {Case{"Crc", false, "the flash holds other bytes than were written, from 0x08004123"},
                          Case{"ReadBack", true, "the flash reads back other bytes than were written, from 0x08004123"}}) {
        SCOPED_TRACE(c.name);
        wire = std::make_shared<ScriptedWire>();
        recorder = RunRecorder{};
        log.clear();
        FakeTarget target = damagedAt(0x08004123);
        target.read = [read = target.read](uint32_t address, size_t count) -> std::optional<std::string> {
            if (address == 0x1FFF7A22)
                return std::nullopt; // the flash size register
            return read(address, count);
        };
        auto run = makeUpload(pattern(20 * 1024), target);
        run->setup().verifyByReadBack = c.readBack;
        runToEnd(*run);
        EXPECT_TRUE(logged("[ VERIFY FAILED at 0x08004123 ]"));
        EXPECT_EQ(recorder.reason, c.reason);
    }
}

struct WayCase {
    const char* name;
    bool listed;   // GET lists 0xA1
    bool readBack; // verify by reading back, whatever the chip offers
    std::string logLine;
    friend void PrintTo(const WayCase& c, std::ostream* os) { *os << c.name; }
};

class ChipVerifyWay : public ChipCrcScripted, public ::testing::WithParamInterface<WayCase> {};

TEST_P(ChipVerifyWay, IsTheChipsCrcWhereOfferedUnlessReadBackIsAskedFor)
{
    FakeTarget target = checksumTarget([](uint32_t crc) { return crcAnswer(crc); });
    if (!GetParam().listed)
        target.getAnswer = getReply44;
    target.read = [writes = target.writes](uint32_t address, size_t count) {
        return std::optional<std::string>(writtenBytes(*writes, address, count));
    };
    auto run = makeUpload(pattern(1000), target);
    run->setup().verifyByReadBack = GetParam().readBack;
    runToEnd(*run);
    EXPECT_EQ(recorder.events.back(), "disconnected ok");
    EXPECT_TRUE(logged(GetParam().logLine)) << ::testing::PrintToString(log);
    const bool byCrc = GetParam().logLine == "[ VERIFY OK - CRC ]";
    EXPECT_EQ(count("\xA1\x5E"), byCrc ? 1 : 0);
    EXPECT_EQ(count("\x11\xEE"), byCrc ? 1 : 1 + 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChipVerifyWay,
                         ::testing::Values(WayCase{"Offered", true, false, "[ VERIFY OK - CRC ]"},
                                           WayCase{"OfferedButReadBackAsked", true, true, "[ VERIFY OK ]"},
                                           WayCase{"NotOffered", false, false, "[ VERIFY OK ]"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Re-flashing what changed: sectors whose CRC equals the image's are neither erased nor
// written; where no CRC can be had the upload is a full one, and says so.
class ChipChangedOnly : public ChipCrcScripted {
protected:
    static uint32_t sectorOf(uint32_t address) { return (address - 0x08000000) / 0x4000; }

    // The chip holds image, with the bytes at changedAt other than the image's; a sector
    // the run has written to since holds what it wrote (it was erased first).
    FakeTarget chipHolding(const std::string& image, std::vector<uint32_t> changedAt)
    {
        FakeTarget target;
        target.getAnswer = getReplyWithChecksum;
        target.checksum = [image, changedAt, writes = target.writes](uint32_t address, uint32_t length) {
            std::set<uint32_t> rewritten;
            for (const auto& w : *writes)
                rewritten.insert(sectorOf(w.address));
            const std::string written = writtenBytes(*writes, address, length);
            std::string bytes(length, '\xFF');
            for (uint32_t i = 0; i < length; ++i) {
                const uint32_t at = address + i;
                if (rewritten.count(sectorOf(at)))
                    bytes[i] = written[i];
                else if (at - 0x08000000 < image.size())
                    bytes[i] = static_cast<char>(image[at - 0x08000000] ^
                                                 (std::count(changedAt.begin(), changedAt.end(), at) ? 0x10 : 0));
            }
            return std::optional<std::string>(crcAnswer(crcOf(bytes)));
        };
        return target;
    }
    std::set<uint32_t> writtenSectors() const
    {
        std::set<uint32_t> sectors;
        for (const auto& w : *writes)
            sectors.insert(sectorOf(w.address));
        return sectors;
    }
};

TEST_F(ChipChangedOnly, ErasesAndWritesOnlyTheSectorThatDiffers)
{
    const std::string image = pattern(40 * 1024);
    auto run = makeUpload(image, chipHolding(image, {0x08004010}));
    run->setup().changedOnly = true;
    runToEnd(*run);
    EXPECT_EQ(recorder.events.back(), "disconnected ok") << recorder.reason;
    EXPECT_TRUE(logged("[ 2 of 3 sectors unchanged, skipped ]")) << ::testing::PrintToString(log);
    EXPECT_EQ(count(BootFrames::pageList44({1})), 1);
    EXPECT_EQ(count("\x44\xBB"), 1);
    EXPECT_EQ(writtenSectors(), std::set<uint32_t>{1});
    EXPECT_EQ(writes->size(), 64u) << "sector 1 in blocks of 256 bytes";
    EXPECT_TRUE(logged("[ VERIFY OK - CRC ]"));
}

TEST_F(ChipChangedOnly, AnUnchangedImageErasesAndWritesNothing)
{
    const std::string image = pattern(40 * 1024);
    auto run = makeUpload(image, chipHolding(image, {}));
    run->setup().changedOnly = true;
    runToEnd(*run);
    EXPECT_EQ(recorder.events.back(), "disconnected ok") << recorder.reason;
    EXPECT_TRUE(logged("[ 3 of 3 sectors unchanged, skipped ]"));
    EXPECT_EQ(count("\x44\xBB"), 0);
    EXPECT_EQ(count("\x31\xCE"), 0);
    EXPECT_TRUE(logged("[ VERIFY OK - CRC ]"));
}

TEST_F(ChipChangedOnly, WithoutACrcTheUploadIsAFullOneAndSaysWhy)
{
    struct Case {
        const char* name;
        std::string getAnswer;
        std::string idAnswer;
        std::string line;
    };
    for (const Case& c :
         {Case{"NoGetChecksumNorGo", getReplyWithoutGo, idReply,
               "[ CHANGED ONLY: the bootloader offers no GET CHECKSUM (0xA1) and the check program cannot run on this "
               "chip - full upload ]"},
          Case{"ChipNotInTheTable", getReplyWithChecksum, unknownIdReply,
               "[ CHANGED ONLY: the device table does not know this chip's sectors - full upload ]"}}) {
        SCOPED_TRACE(c.name);
        wire = std::make_shared<ScriptedWire>();
        recorder = RunRecorder{};
        log.clear();
        const std::string image = pattern(40 * 1024);
        FakeTarget target = chipHolding(image, {});
        target.getAnswer = c.getAnswer;
        target.idAnswer = c.idAnswer;
        auto run = makeUpload(image, target);
        run->setup().changedOnly = true;
        run->setup().verify = false;
        runToEnd(*run);
        EXPECT_EQ(recorder.events.back(), "disconnected ok") << recorder.reason;
        EXPECT_TRUE(logged(c.line)) << ::testing::PrintToString(log);
        EXPECT_EQ(writes->size(), 160u) << "every block";
    }
}

// A CRC the chip will not give leaves nothing erased: the run fails before the erase.
TEST_F(ChipChangedOnly, ARefusedCrcFailsTheRunBeforeAnythingIsErased)
{
    FakeTarget target;
    target.getAnswer = getReplyWithChecksum;
    target.checksum = [](uint32_t, uint32_t) { return std::optional<std::string>(); };
    auto run = makeUpload(pattern(40 * 1024), target);
    run->setup().changedOnly = true;
    runToEnd(*run);
    EXPECT_EQ(recorder.events.back(), "disconnected failed");
    EXPECT_EQ(recorder.reason, "the target refused the GET CHECKSUM size (NACK)");
    EXPECT_EQ(count("\x44\xBB"), 0);
    EXPECT_EQ(count("\x31\xCE"), 0);
}

} // namespace
