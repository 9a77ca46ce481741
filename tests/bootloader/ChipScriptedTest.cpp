// Chip-aware command runs against the scripted far end: erase waits and lists from
// the device table, blocks of 0xFF left out, images too large, verify, read back.
#include "BootFrames.h"
#include "ScriptedRun.h"
#include "TempPath.h"

#include <algorithm>
#include <fstream>

namespace {

const std::string f42xId = std::string("\x79\x01\x04\x19\x79", 5); // 2 MB, 24 sectors
const std::string l05xId = std::string("\x79\x01\x04\x17\x79", 5); // 64 KB of 128-byte pages, no mass erase
const std::string f10xId = std::string("\x79\x01\x04\x10\x79", 5); // 1 KB pages
constexpr uint32_t f10xFlashSize = 0x1FFFF7E0;
constexpr uint32_t l0FlashSize = 0x1FF8007C;

std::vector<uint16_t> pageRange(uint16_t first, uint16_t last)
{
    std::vector<uint16_t> pages;
    for (uint32_t p = first; p <= last; ++p)
        pages.push_back(static_cast<uint16_t>(p));
    return pages;
}

// The byte the scripted flash holds at an address.
char flashByte(uint32_t address) { return static_cast<char>(address * 7 + 1); }

using Reader = std::function<std::optional<std::string>(uint32_t, size_t)>;

// READ MEMORY over a flash of flashByte values, with the flash size register at
// sizeRegister saying kb; addresses from refusedFrom on are refused.
Reader patternFlash(uint32_t sizeRegister, uint16_t kb, uint32_t refusedFrom = 0xFFFFFFFF)
{
    return [=](uint32_t address, size_t count) -> std::optional<std::string> {
        if (address == sizeRegister && count == 2)
            return std::string{static_cast<char>(kb & 0xFF), static_cast<char>(kb >> 8)};
        if (address >= refusedFrom)
            return std::nullopt;
        std::string bytes;
        for (size_t i = 0; i < count; ++i)
            bytes += flashByte(address + static_cast<uint32_t>(i));
        return bytes;
    };
}

// READ MEMORY of what the target was written, over erased flash.
Reader writtenFlash(std::shared_ptr<std::vector<FakeTarget::Write>> writes)
{
    return [writes](uint32_t address, size_t count) -> std::optional<std::string> {
        return writtenBytes(*writes, address, count);
    };
}

class ChipScripted : public EngineScripted {
protected:
    std::shared_ptr<CommandRun> makeChipRun(RunOperation command, FakeTarget target)
    {
        writes = target.writes;
        auto run = makeRun(command, target);
        recorder.attachAll(*run);
        return run;
    }
    std::shared_ptr<CommandRun> makeUpload(const std::string& contents, bool hex, FakeTarget target)
    {
        const std::string path = tempPath(hex ? "image.hex" : "image.bin");
        std::ofstream(path, std::ios::binary) << contents;
        auto run = makeChipRun(RunOperation::Upload, target);
        run->setup().firmwarePath = path;
        run->setup().firmwareKind = hex ? ImageKind::Hex : ImageKind::Bin;
        run->setup().rawImageAddress = 0x08000000;
        return run;
    }
    // The last n events, or all of them when the run raised fewer.
    std::vector<std::string> tail(size_t n) const
    {
        const auto& events = recorder.events;
        return {events.end() - static_cast<long>(std::min(n, events.size())), events.end()};
    }
    bool sent(const std::string& frame) { return count(frame) > 0; }
    std::vector<uint32_t> writtenAddresses() const
    {
        std::vector<uint32_t> addresses;
        for (const auto& w : *writes)
            addresses.push_back(w.address);
        return addresses;
    }
    std::shared_ptr<std::vector<FakeTarget::Write>> writes;
};

struct EraseWaitCase {
    const char* name;
    int silentReceives;
    const char* endEvent;
    friend void PrintTo(const EraseWaitCase& c, std::ostream* os) { *os << c.name; }
};

class ChipEraseWait : public ChipScripted, public ::testing::WithParamInterface<EraseWaitCase> {};

// 24 sectors whose longest erase times add up to 34.2 s; twice that is 69 receives of 1 s.
TEST_P(ChipEraseWait, LastsAsLongAsTheChipMayTake)
{
    FakeTarget target;
    target.idAnswer = f42xId;
    target.eraseListAnswers.assign(GetParam().silentReceives, "");
    target.eraseListAnswers.push_back(ACK);
    auto run = makeChipRun(RunOperation::Erase, target);
    runToEnd(*run);
    EXPECT_EQ(wire->sent.back(), BootFrames::massErase44());
    EXPECT_EQ(tail(2), (std::vector<std::string>{GetParam().endEvent, std::string("disconnected ") +
                                                                          (GetParam().silentReceives < 69 ? "ok" : "failed")}));
}

INSTANTIATE_TEST_SUITE_P(Receives, ChipEraseWait,
                         ::testing::Values(EraseWaitCase{"AckOnTheLastReceive", 68, "eraseEnded ok"},
                                           EraseWaitCase{"AckTooLate", 69, "eraseEnded failed"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FlashSizeCase {
    const char* name;
    std::optional<uint16_t> reportedKb; // the flash size register's answer; nothing: refused
    std::vector<std::vector<uint16_t>> lists;
    friend void PrintTo(const FlashSizeCase& c, std::ostream* os) { *os << c.name; }
};

class ChipFlashSize : public ChipScripted, public ::testing::WithParamInterface<FlashSizeCase> {};

TEST_P(ChipFlashSize, DecidesWhatFlashEraseErasesWithoutMassErase)
{
    FakeTarget target;
    target.idAnswer = l05xId;
    target.read = [kb = GetParam().reportedKb](uint32_t address, size_t count) -> std::optional<std::string> {
        if (!kb || address != l0FlashSize || count != 2)
            return std::nullopt;
        return std::string{static_cast<char>(*kb & 0xFF), static_cast<char>(*kb >> 8)};
    };
    auto run = makeChipRun(RunOperation::Erase, target);
    runToEnd(*run);
    EXPECT_FALSE(sent(BootFrames::massErase44()));
    for (const auto& list : GetParam().lists)
        EXPECT_TRUE(sent(BootFrames::pageList44(list))) << "pages " << list.front() << " to " << list.back();
    EXPECT_EQ(count("\x44\xBB"), static_cast<int>(GetParam().lists.size()));
    EXPECT_EQ(tail(2), (std::vector<std::string>{"eraseEnded ok", "disconnected ok"}));
}

INSTANTIATE_TEST_SUITE_P(
    Register, ChipFlashSize,
    ::testing::Values(FlashSizeCase{"Read", 32, {pageRange(0, 255)}},
                      FlashSizeCase{"RefusedMeansTheLargestPart", std::nullopt, {pageRange(0, 255), pageRange(256, 511)}},
                      FlashSizeCase{"TooLargeMeansTheLargestPart", 100, {pageRange(0, 255), pageRange(256, 511)}}),
    [](const auto& info) { return std::string(info.param.name); });

struct IdCase {
    const char* name;
    std::string idAnswer;
    Reader read;
    std::vector<std::string> tail;
    friend void PrintTo(const IdCase& c, std::ostream* os) { *os << c.name; }
};

class ChipId : public ChipScripted, public ::testing::WithParamInterface<IdCase> {};

TEST_P(ChipId, IdRunNamesTheChipWithTheFlashItReports)
{
    FakeTarget target;
    target.idAnswer = GetParam().idAnswer;
    target.read = GetParam().read;
    auto run = makeChipRun(RunOperation::GetId, target);
    runToEnd(*run);
    EXPECT_EQ(tail(3), GetParam().tail);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ChipId,
    ::testing::Values(IdCase{"FlashSizeRead", f10xId, patternFlash(f10xFlashSize, 64),
                             {"chipId ok 410 [ACK] 01 04 10 [ACK] ", "chipIdentified STM32F10x medium-density 64",
                              "disconnected ok"}},
                      // The id's low byte equals ACK.
                      IdCase{"IdByteLikeAck", std::string("\x79\x01\x04\x79\x79", 5),
                             [](uint32_t, size_t) { return std::optional<std::string>(); },
                             {"chipId ok 479 [ACK] 01 04 [ACK] [ACK] ", "chipIdentified STM32G491/G4A1 512",
                              "disconnected ok"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BlankCase {
    const char* name;
    std::string idAnswer;
    std::string eraseAnswer;
    std::vector<uint32_t> written;
    std::vector<std::string> progress;
    friend void PrintTo(const BlankCase& c, std::ostream* os) { *os << c.name; }
};

class ChipBlankBlocks : public ChipScripted, public ::testing::WithParamInterface<BlankCase> {};

TEST_P(ChipBlankBlocks, AreWrittenOnlyWhereThePagesMayNotBeErased)
{
    FakeTarget target;
    target.idAnswer = GetParam().idAnswer;
    target.eraseListAnswers = {GetParam().eraseAnswer};
    auto run = makeUpload(std::string(256, '\x11') + std::string(512, '\xFF') + std::string(8, '\x22'), false, target);
    runToEnd(*run);
    EXPECT_EQ(writtenAddresses(), GetParam().written);
    std::vector<std::string> progress;
    for (const auto& e : recorder.events)
        if (e.rfind("blockWritten", 0) == 0)
            progress.push_back(e.substr(e.rfind(" ") + 1)); // the percent
    EXPECT_EQ(progress, GetParam().progress);
    // A failed erase writes nothing: not even the first WRITE MEMORY goes.
    const bool failed = GetParam().written.empty();
    EXPECT_EQ(count("\x31\xCE"), failed ? 0 : static_cast<int>(GetParam().written.size()));
    EXPECT_EQ(recorder.events.back(), failed ? "disconnected failed" : "disconnected ok");
}

const std::string l0IdReply = std::string("\x79\x01\x04\x17\x79", 5);

INSTANTIATE_TEST_SUITE_P(
    Erase, ChipBlankBlocks,
    ::testing::Values(BlankCase{"KnownChipErased", idReply, ACK, {0x08000000, 0x08000300}, {"97", "100"}},
                      // Its erased flash reads 0x00: the blocks of 0xFF must be written.
                      BlankCase{"ChipErasingToZero", l0IdReply, ACK, {0x08000000, 0x08000100, 0x08000200, 0x08000300},
                                {"33", "66", "99", "100"}},
                      BlankCase{"UnknownChip", unknownIdReply, ACK, {0x08000000, 0x08000100, 0x08000200, 0x08000300},
                                {"33", "66", "99", "100"}},
                      BlankCase{"EraseRefused", idReply, NACK, {}, {}},
                      BlankCase{"EraseUnanswered", idReply, "", {}, {}},
                      BlankCase{"UnknownChipEraseRefused", unknownIdReply, NACK, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChipScripted, WritesOnTheChipsProgramUnit)
{
    // 8 bytes at 0x08000004 into an STM32G07x, whose flash takes double words only.
    FakeTarget target;
    target.idAnswer = std::string("\x79\x01\x04\x60\x79", 5);
    auto run = makeUpload(":020000040800F2\n:080004000102030405060708D0\n:00000001FF\n", true, target);
    runToEnd(*run);
    ASSERT_EQ(writes->size(), 1u);
    EXPECT_EQ((*writes)[0].address, 0x08000000u);
    EXPECT_EQ((*writes)[0].frame, BootFrames::dataBlock(std::string("\xFF\xFF\xFF\xFF\x01\x02\x03\x04\x05\x06\x07\x08"
                                                                    "\xFF\xFF\xFF\xFF", 16)));
    EXPECT_EQ(recorder.events.back(), "disconnected ok");
}

TEST_F(ChipScripted, UploadErasesOnlyTheSectorsOfTheImage)
{
    FakeTarget target; // STM32F405: 16 KB sectors first
    auto run = makeUpload(std::string(20 * 1024, '\x33'), false, target);
    runToEnd(*run);
    EXPECT_TRUE(sent(BootFrames::pageList44({0, 1})));
    EXPECT_EQ(count("\x44\xBB"), 1);
    EXPECT_EQ(recorder.events.back(), "disconnected ok");
}

struct RefusedCase {
    const char* name;
    std::string idAnswer;
    std::string hex;
    std::string refusal; // the start of the event before the end
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

class ChipRefusedUpload : public ChipScripted, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ChipRefusedUpload, ErasesAndWritesNothing)
{
    FakeTarget target;
    target.idAnswer = GetParam().idAnswer;
    auto run = makeUpload(GetParam().hex, true, target);
    runToEnd(*run);
    ASSERT_GE(recorder.events.size(), 2u);
    const std::string before = recorder.events[recorder.events.size() - 2];
    EXPECT_EQ(before.rfind(GetParam().refusal, 0), 0u) << before;
    EXPECT_EQ(recorder.events.back(), "disconnected failed");
    EXPECT_FALSE(sent("\x44\xBB"));
    EXPECT_FALSE(sent("\x31\xCE"));
}

INSTANTIATE_TEST_SUITE_P(
    Images, ChipRefusedUpload,
    ::testing::Values(
        // One word at 0x08100000, just past the 1 MB of an STM32F405.
        RefusedCase{"BeyondTheFlash", idReply, ":020000040810E2\n:04000000AABBCCDDEE\n:00000001FF\n",
                    "fileRefused the image holds data from 0x08100000"},
        // The option bytes of many chips: never written blind into a chip of unknown layout.
        RefusedCase{"UnknownChipOptionBytes", unknownIdReply, ":020000041FFFDC\n:04C00000CCEA33153E\n:00000001FF\n",
                    "fileRefused the image holds data from 0x1FFFC000 to 0x1FFFC004, outside the flash area"},
        // An OTP area inside the flash alias region, beyond every flash the table knows.
        RefusedCase{"UnknownChipOtp", unknownIdReply, ":020000040BFAF5\n:0400000001020304F2\n:00000001FF\n",
                    "fileRefused the image holds data from 0x0BFA0000"},
        RefusedCase{"NoChipId", "", ":020000040800F2\n:0400000001020304F2\n:00000001FF\n", "chipId failed"},
        // Its count byte (0x79) promises 122 id bytes that never come: not a GET ID reply.
        RefusedCase{"EmptyChipId", ACK + ACK, ":020000040800F2\n:0400000001020304F2\n:00000001FF\n",
                    "chipId failed"}),
    [](const auto& info) { return std::string(info.param.name); });

struct VerifyCase {
    const char* name;
    bool verify;
    std::function<void(uint32_t address, std::optional<std::string>& bytes)> damage;
    std::vector<std::string> tail;
    friend void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.name; }
};

class ChipVerify : public ChipScripted, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(ChipVerify, ReadsTheWrittenBlocksBackBeforeGo)
{
    FakeTarget target;
    const Reader written = writtenFlash(target.writes);
    target.read = [written, damage = GetParam().damage](uint32_t address, size_t count) {
        auto bytes = written(address, count);
        if (damage)
            damage(address, bytes);
        return bytes;
    };
    std::string image;
    for (int i = 0; i < 600; ++i)
        image += static_cast<char>(i * 3);
    auto run = makeUpload(image, false, target);
    run->setup().verify = GetParam().verify;
    run->setup().autoStart = true;
    runToEnd(*run);
    EXPECT_EQ(tail(GetParam().tail.size()), GetParam().tail);
    // The reads, if any, follow the last block.
    const auto lastWrite = std::find(wire->sent.rbegin(), wire->sent.rend(), "\x31\xCE");
    EXPECT_EQ(std::count(wire->sent.rbegin(), lastWrite, "\x11\xEE") > 0, GetParam().verify);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChipVerify,
    ::testing::Values(
        VerifyCase{"Matches", true, nullptr, {"writeEnded ok", "verified ok 0x00000000", "goEnded ok", "disconnected ok"}},
        VerifyCase{"ByteDiffers", true,
                   [](uint32_t address, std::optional<std::string>& bytes) {
                       if (address <= 0x08000123 && 0x08000123 < address + bytes->size())
                           (*bytes)[0x08000123 - address] ^= 0x01;
                   },
                   {"writeEnded ok", "verified failed 0x08000123", "disconnected failed"}},
        VerifyCase{"ReadRefused", true,
                   [](uint32_t address, std::optional<std::string>& bytes) {
                       if (address >= 0x08000100 && address < 0x08100000)
                           bytes.reset();
                   },
                   {"writeEnded ok", "verified failed 0x08000100", "disconnected failed"}},
        VerifyCase{"Off", false, nullptr, {"writeEnded ok", "goEnded ok", "disconnected ok"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReadCase {
    const char* name;
    std::string idAnswer;
    std::optional<uint32_t> address;
    uint32_t length;
    uint32_t refusedFrom;
    std::string endEvent;
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class ChipReadBack : public ChipScripted, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ChipReadBack, ReadsWhatWasAskedOrTheWholeFlash)
{
    FakeTarget target;
    target.idAnswer = GetParam().idAnswer;
    target.read = patternFlash(f10xFlashSize, 16, GetParam().refusedFrom);
    auto run = makeChipRun(RunOperation::Read, target);
    run->setup().readAddress = GetParam().address;
    run->setup().readLength = GetParam().length;
    runToEnd(*run);
    EXPECT_EQ(tail(2), (std::vector<std::string>{GetParam().endEvent, GetParam().endEvent.find("ok") != std::string::npos
                                                                        ? "disconnected ok"
                                                                        : "disconnected failed"}));
    const uint32_t first = GetParam().address.value_or(0x08000000);
    for (size_t i = 0; i < recorder.readData.size(); ++i)
        ASSERT_EQ(recorder.readData[i], flashByte(first + static_cast<uint32_t>(i))) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChipReadBack,
    ::testing::Values(ReadCase{"WholeFlashOfTheChip", f10xId, std::nullopt, 0, 0xFFFFFFFF, "readEnded ok 0x08000000 16384"},
                      ReadCase{"GivenRange", f10xId, 0x08000010, 300, 0xFFFFFFFF, "readEnded ok 0x08000010 300"},
                      ReadCase{"ToTheEndOfTheFlash", f10xId, 0x08003F00, 0, 0xFFFFFFFF, "readEnded ok 0x08003F00 256"},
                      ReadCase{"UnknownChipNeedsALength", unknownIdReply, std::nullopt, 0, 0xFFFFFFFF,
                               "readEnded failed 0x08000000 0"},
                      ReadCase{"UnknownChipWithALength", unknownIdReply, std::nullopt, 40, 0xFFFFFFFF,
                               "readEnded ok 0x08000000 40"},
                      ReadCase{"RefusedHalfWay", f10xId, std::nullopt, 1024, 0x08000100,
                               "readEnded failed 0x08000000 256"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
