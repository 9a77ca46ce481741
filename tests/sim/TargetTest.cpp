/*
 * Tests Target, the simulated bootloader, with no process or port involved: bytes are fed one at a
 * time, and the answers are joined and compared as hex. Each table case pairs a TargetConfig
 * builder with a byte stream. One parameterised test per table then checks protocol frames,
 * checksums, address and range checks, optional commands, planned faults and resets. The erase
 * cases also inspect flash through target.memory() and the work time reported by the frame's last
 * byte.
 */
#include "HexBytes.h"
#include "Target.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// Sends each byte through Target::feed and appends what that call answered, early bytes before the
// rest. The work time each Answer carries is dropped, so cases using this check content only.
std::string feedAll(Target& target, const std::string& data)
{
    std::string answered;
    for (const char c : data) {
        const Answer answer = target.feed(static_cast<uint8_t>(c));
        answered += answer.early + answer.bytes;
    }
    return answered;
}

// An empty TargetConfig is the default chip, whose flash the protocol table treats as 512 KiB.
TargetConfig defaults() { return {}; }

// Product ID 0x410, plain erase 0x43 and 128 KiB in 1 KiB pages; with this config GET lists 43
// where the default lists 44.
TargetConfig mediumDensity()
{
    TargetConfig config;
    config.productId = 0x410;
    config.eraseCommand = 0x43;
    config.flashSize = 128 * 1024;
    config.pageSize = 1024;
    return config;
}

// strictErase turns an out-of-range page, which is otherwise skipped, into a NACK, as the Strict
// cases show.
TargetConfig strictExtended()
{
    TargetConfig config;
    config.strictErase = true;
    return config;
}

TargetConfig strictPlain()
{
    TargetConfig config = mediumDensity();
    config.strictErase = true;
    return config;
}

TargetConfig withChecksum()
{
    TargetConfig config;
    config.getChecksum = true;
    return config;
}

// With readProtected set, GET CHECKSUM is refused right after its command pair.
TargetConfig protectedWithChecksum()
{
    TargetConfig config = withChecksum();
    config.readProtected = true;
    return config;
}

struct ProtocolCase {
    const char* name;
    // A builder function that the test calls to make the target's config for this case.
    TargetConfig (*config)();
    // Hex text. Each frame after the sync ends with an XOR check: 31 CE is 0x31 and its
    // complement, and the address 08 07 FF FC closes with 0C.
    const char* sent;     // fed byte by byte
    // Worked example, ReadsErasedFlash: 7F gets 79, then 11 EE gets 79, then the address 08 00 00
    // 00 with its check 08 gets 79, then count 03 with complement FC gets 79, then four FF bytes
    // of erased flash.
    const char* answered; // everything the target sent back
};

void PrintTo(const ProtocolCase& c, std::ostream* os) { *os << c.name; }

class TargetProtocol : public testing::TestWithParam<ProtocolCase> {};

// Addresses below: 08 00 00 00 08 is 0x08000000 with its XOR, 08 07 FF FC 0C
// the last word of the default 512 KiB flash, 20 00 00 00 20 the RAM start.
const ProtocolCase protocolCases[] = {
    {"IgnoresEverythingUntilSync", defaults, "00 FF 11 7F", "79"},
    {"TakesASecondSyncAsACommandAndNacksTheThird", defaults, "7F 7F 7F", "79 1F"},
    {"GetListsExtendedErase", defaults, "7F 00 FF", "79 79 0B 31 00 01 02 11 21 31 44 63 73 82 92 79"},
    {"GetListsPlainErase", mediumDensity, "7F 00 FF", "79 79 0B 31 00 01 02 11 21 31 43 63 73 82 92 79"},
    {"GetVersion", defaults, "7F 01 FE", "79 79 31 00 00 79"},
    {"GetIdOfTheDefaultChip", defaults, "7F 02 FD", "79 79 01 04 13 79"},
    {"GetIdOfAConfiguredChip", mediumDensity, "7F 02 FD", "79 79 01 04 10 79"},
    {"WrongComplementNacksAndTheNextCommandWorks", defaults, "7F 00 00 01 FE", "79 1F 79 31 00 00 79"},
    {"UnknownCommandNacks", defaults, "7F 03 FC", "79 1F"},
    {"EraseNotOfferedNacks", defaults, "7F 43 BC", "79 1F"},
    {"ExtendedEraseNotOfferedNacks", mediumDensity, "7F 44 BB", "79 1F"},
    // Each protection change: ACK, the change, ACK, then the chip's own reset (a new sync).
    {"ReadoutProtectRestartsReadProtected", defaults, "7F 82 7D 7F 11 EE 31 CE 44 BB 00 FF",
     "79 79 79 79 1F 1F 1F 79 0B 31 00 01 02 11 21 31 44 63 73 82 92 79"},
    {"ReadoutUnprotectAcksTwiceAndRestarts", defaults, "7F 92 6D 7F 11 EE", "79 79 79 79 79"},
    {"WriteProtectTakesASectorList", defaults, "7F 63 9C 01 00 01 00 7F", "79 79 79 79"},
    {"WriteProtectListWithABadChecksumNacks", defaults, "7F 63 9C 01 00 01 01", "79 79 1F"},
    {"WriteUnprotectAcksTwiceAndRestarts", defaults, "7F 73 8C 7F", "79 79 79 79"},
    {"ReadsErasedFlash", defaults, "7F 11 EE 08 00 00 00 08 03 FC", "79 79 79 79 FF FF FF FF"},
    {"ReadsTheLastFlashBytes", defaults, "7F 11 EE 08 07 FF FC 0C 03 FC", "79 79 79 79 FF FF FF FF"},
    {"ReadsRam", defaults, "7F 11 EE 20 00 00 00 20 01 FE", "79 79 79 79 00 00"},
    {"ReadAddressWithBadChecksumNacks", defaults, "7F 11 EE 08 00 00 00 09", "79 79 1F"},
    {"ReadOutsideMemoryNacks", defaults, "7F 11 EE 00 00 00 00 00", "79 79 1F"},
    {"ReadJustPastTheFlashNacks", defaults, "7F 11 EE 08 08 00 00 00", "79 79 1F"},
    {"ReadCountWithBadComplementNacks", defaults, "7F 11 EE 08 00 00 00 08 03 FB", "79 79 79 1F"},
    {"ReadRunningPastTheFlashEndNacks", defaults, "7F 11 EE 08 07 FF FC 0C 07 F8", "79 79 79 1F"},
    {"WritesAndReadsBack", defaults, "7F 31 CE 08 00 00 00 08 03 11 22 33 44 47 11 EE 08 00 00 00 08 03 FC",
     "79 79 79 79 79 79 79 11 22 33 44"},
    {"RefusesToWriteProgrammedFlash", defaults,
     "7F 31 CE 08 00 00 00 08 03 00 00 00 00 03 31 CE 08 00 00 00 08 03 FF FF FF FF 03", "79 79 79 79 79 79 1F"},
    {"RewritesRam", defaults, "7F 31 CE 20 00 00 00 20 03 00 00 00 00 03 31 CE 20 00 00 00 20 03 FF FF FF FF 03",
     "79 79 79 79 79 79 79"},
    {"WriteToAnUnalignedAddressNacks", defaults, "7F 31 CE 08 00 00 02 0A", "79 79 1F"},
    {"WriteWithBadChecksumNacksAndWritesNothing", defaults,
     "7F 31 CE 08 00 00 00 08 03 11 22 33 44 48 11 EE 08 00 00 00 08 03 FC", "79 79 79 1F 79 79 79 FF FF FF FF"},
    {"WriteOfANonWordCountNacks", defaults, "7F 31 CE 08 00 00 00 08 02 11 22 33 02", "79 79 79 1F"},
    {"WriteRunningPastTheFlashEndNacks", defaults, "7F 31 CE 08 07 FF FC 0C 07 00 00 00 00 00 00 00 00 07",
     "79 79 79 1F"},
    {"GoStartsTheApplication", defaults, "7F 21 DE 08 00 00 00 08 7F 00 FF", "79 79 79"},
    {"GoToAnInvalidAddressNacks", defaults, "7F 21 DE 00 00 00 00 00 01 FE", "79 79 1F 79 31 00 00 79"},
    {"ExtendedMassErase", defaults, "7F 44 BB FF FF 00", "79 79 79"},
    {"ExtendedBankOneErase", defaults, "7F 44 BB FF FE 01", "79 79 79"},
    {"ExtendedBankTwoErase", defaults, "7F 44 BB FF FD 02", "79 79 79"},
    {"ExtendedSpecialCodeWithBadChecksumNacks", defaults, "7F 44 BB FF FF 01", "79 79 1F"},
    {"ExtendedReservedCodeNacks", defaults, "7F 44 BB FF F0 0F", "79 79 1F"},
    {"ExtendedPageList", defaults, "7F 44 BB 00 01 00 00 00 01 00", "79 79 79"},
    {"ExtendedPageListWithBadChecksumNacks", defaults, "7F 44 BB 00 01 00 00 00 01 01", "79 79 1F"},
    {"ExtendedPageBeyondTheFlashIsSkipped", defaults, "7F 44 BB 00 00 01 00 01", "79 79 79"},
    {"StrictExtendedPageBeyondTheFlashNacks", strictExtended, "7F 44 BB 00 00 01 00 01", "79 79 1F"},
    {"GlobalErase", mediumDensity, "7F 43 BC FF 00", "79 79 79"},
    {"GlobalEraseWithAWrongSecondByteNacks", mediumDensity, "7F 43 BC FF 01", "79 79 1F"},
    {"PageList", mediumDensity, "7F 43 BC 01 00 01 00", "79 79 79"},
    {"PageListWithBadChecksumNacks", mediumDensity, "7F 43 BC 01 00 01 01", "79 79 1F"},
    {"PageBeyondTheFlashIsSkipped", mediumDensity, "7F 43 BC 00 80 80", "79 79 79"},
    {"StrictPageBeyondTheFlashNacks", strictPlain, "7F 43 BC 00 80 80", "79 79 1F"},
    // GET CHECKSUM: address, size in words, the unit's polynomial and initial value (each
    // acknowledged), an ACK once the CRC is ready, then the CRC high byte first and its
    // XOR. One zero word gives 0xC704DD7B, the reference manuals' example; the words 0x31323334 and
    // 0x35363738 give 0x49E3C2FB.
    {"GetListsGetChecksumWhenOffered", withChecksum, "7F 00 FF",
     "79 79 0C 31 00 01 02 11 21 31 44 63 73 82 92 A1 79"},
    {"GetChecksumNotOfferedNacks", defaults, "7F A1 5E", "79 1F"},
    {"GetChecksumOfAZeroWord", withChecksum, "7F A1 5E 20 00 00 00 20 00 00 00 01 01 04 C1 1D B7 6F FF FF FF FF 00",
     "79 79 79 79 79 79 79 C7 04 DD 7B 65"},
    {"GetChecksumOfWrittenWords", withChecksum,
     "7F 31 CE 20 00 00 00 20 07 34 33 32 31 38 37 36 35 0F A1 5E 20 00 00 00 20 00 00 00 02 02 04 C1 1D B7 6F FF FF FF FF 00",
     "79 79 79 79 79 79 79 79 79 79 49 E3 C2 FB 93"},
    {"GetChecksumOfErasedFlash", withChecksum, "7F A1 5E 08 00 00 00 08 00 00 00 01 01 04 C1 1D B7 6F FF FF FF FF 00",
     "79 79 79 79 79 79 79 00 00 00 00 00"},
    // The unit takes the initial value it is sent: from 0, a zero word leaves 0.
    {"GetChecksumFromAnotherInitialValue", withChecksum,
     "7F A1 5E 20 00 00 00 20 00 00 00 01 01 04 C1 1D B7 6F 00 00 00 00 00", "79 79 79 79 79 79 79 00 00 00 00 00"},
    {"GetChecksumOfNothingNacks", withChecksum, "7F A1 5E 08 00 00 00 08 00 00 00 00 00", "79 79 79 1F"},
    {"GetChecksumSizeWithBadChecksumNacks", withChecksum, "7F A1 5E 08 00 00 00 08 00 00 00 01 00", "79 79 79 1F"},
    {"GetChecksumPolynomialWithBadChecksumNacks", withChecksum,
     "7F A1 5E 08 00 00 00 08 00 00 00 01 01 04 C1 1D B7 6E", "79 79 79 79 1F"},
    {"GetChecksumUnalignedAddressNacks", withChecksum, "7F A1 5E 08 00 00 02 0A", "79 79 1F"},
    {"GetChecksumRunningPastTheFlashEndNacks", withChecksum, "7F A1 5E 08 07 FF FC 0C 00 00 00 02 02",
     "79 79 79 1F"},
    {"GetChecksumOfAProtectedChipNacks", protectedWithChecksum, "7F A1 5E", "79 1F"},
};

TEST_P(TargetProtocol, AnswersAsTheRomBootloader)
{
    // FaultPlan{} plans no faults, so every answer comes from the protocol alone.
    Target target(GetParam().config(), FaultPlan{});
    EXPECT_EQ(hex(feedAll(target, bytes(GetParam().sent))), GetParam().answered);
}

INSTANTIATE_TEST_SUITE_P(Cases, TargetProtocol, testing::ValuesIn(protocolCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct FaultCase {
    const char* name;
    // A spec string handed to FaultPlan::add, such as "nack:0x02".
    const char* fault;
    const char* sent;
    const char* answered;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class TargetFaults : public testing::TestWithParam<FaultCase> {};

// In SilentAfterTwoAnswers, the sync and GET are the two answers, so GET VERSION and the later 7F
// get nothing. With sync-ignore:2, only the third 7F is acknowledged. nack:0x02 answers GET ID
// with 1F, while mute:0x02 answers it with nothing.
const FaultCase faultCases[] = {
    {"Silent", "silent", "7F 00 FF", ""},
    {"SilentAfterTwoAnswers", "silent-after:2", "7F 00 FF 01 FE 7F",
     "79 79 0B 31 00 01 02 11 21 31 44 63 73 82 92 79"},
    {"IgnoresTheFirstSyncs", "sync-ignore:2", "7F 7F 7F 01 FE", "79 79 31 00 00 79"},
    {"NacksOneCommand", "nack:0x02", "7F 02 FD 01 FE", "79 1F 79 31 00 00 79"},
    {"MutesOneCommand", "mute:0x02", "7F 02 FD 01 FE", "79 79 31 00 00 79"},
    // Three one-word writes; the second is refused and leaves its word erased.
    {"NacksTheSecondWriteBlock", "nack-block:2",
     "7F 31 CE 08 00 00 00 08 03 00 00 00 00 03 31 CE 08 00 00 04 0C 03 00 00 00 00 03 "
     "31 CE 08 00 00 08 00 03 00 00 00 00 03 11 EE 08 00 00 04 0C 03 FC",
     "79 79 79 79 79 79 1F 79 79 79 79 79 79 FF FF FF FF"},
};

TEST_P(TargetFaults, MisbehavesAsPlanned)
{
    FaultPlan faults;
    // add must return no value, meaning the spec is accepted; otherwise the test stops before
    // building the target.
    ASSERT_EQ(faults.add(GetParam().fault), std::nullopt);
    Target target(defaults(), faults);
    EXPECT_EQ(hex(feedAll(target, bytes(GetParam().sent))), GetParam().answered);
}

INSTANTIATE_TEST_SUITE_P(Cases, TargetFaults, testing::ValuesIn(faultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TargetReset, WithBoot0HighTheBootloaderWaitsForSyncAgain)
{
    Target target(defaults(), FaultPlan{});
    // The feed stops after two address bytes, so the reset below must drop a half-read frame.
    feedAll(target, bytes("7F 11 EE 08 00")); // left in the middle of a frame
    target.reset(true);
    // After the reset the target is unsynchronised, so the first 01 FE gets nothing until 7F
    // arrives.
    EXPECT_EQ(hex(feedAll(target, bytes("01 FE 7F 01 FE"))), "79 79 31 00 00 79");
}

TEST(TargetReset, WithBoot0LowTheApplicationIgnoresEverything)
{
    Target target(defaults(), FaultPlan{});
    feedAll(target, bytes("7F"));
    target.reset(false);
    // With Boot0 low even 7F gets no answer, so the result is the empty string.
    EXPECT_EQ(feedAll(target, bytes("7F 7F 01 FE 00 FF")), "");
}

// Erase effects on a small flash of 8 pages of 1 KiB, each page's first word programmed.
struct EraseCase {
    const char* name;
    uint8_t command;
    const char* frame; // after the command pair
    // Page indexes expected to read back as FF after the erase; every other page keeps its
    // programmed zero word.
    std::vector<uint32_t> erased;
    // The single byte the frame's last byte must produce: 0x79 when accepted, 0x1F when refused.
    uint8_t lastAnswer;
};

void PrintTo(const EraseCase& c, std::ostream* os) { *os << c.name; }

class TargetErase : public testing::TestWithParam<EraseCase> {
protected:
    // Eight 1 KiB pages make an 8 KiB flash. In these cases bank one is pages 0 to 3 and bank two
    // is pages 4 to 7, and each erased page costs 7 ms of work.
    static constexpr uint32_t Pages = 8;
    static constexpr uint32_t PageSize = 1024;
    static constexpr std::chrono::milliseconds PageTime{7};

    static TargetConfig smallFlash(uint8_t command)
    {
        TargetConfig config;
        config.eraseCommand = command;
        config.flashSize = Pages * PageSize;
        config.pageSize = PageSize;
        config.pageEraseTime = PageTime;
        return config;
    }
};

// Each frame ends with the XOR of the bytes before it. In List, 02 00 03 05 04 names three pages
// (count 2 means three), and 02^00^03^05 is 04. In ExtendedList, 00 01 names two 16-bit pages, 1
// and 6, with check 06. Page 9 is past page 7, so it is skipped.
const EraseCase eraseCases[] = {
    {"ExtendedMass", 0x44, "FF FF 00", {0, 1, 2, 3, 4, 5, 6, 7}, 0x79},
    {"ExtendedBankOne", 0x44, "FF FE 01", {0, 1, 2, 3}, 0x79},
    {"ExtendedBankTwo", 0x44, "FF FD 02", {4, 5, 6, 7}, 0x79},
    {"ExtendedList", 0x44, "00 01 00 01 00 06 06", {1, 6}, 0x79},
    {"ExtendedListSkipsPagesBeyondTheFlash", 0x44, "00 01 00 02 00 09 0A", {2}, 0x79},
    {"ExtendedListWithBadChecksum", 0x44, "00 01 00 01 00 06 07", {}, 0x1F},
    {"Global", 0x43, "FF 00", {0, 1, 2, 3, 4, 5, 6, 7}, 0x79},
    {"List", 0x43, "02 00 03 05 04", {0, 3, 5}, 0x79},
    {"ListWithBadChecksum", 0x43, "02 00 03 05 05", {}, 0x1F},
};

TEST_P(TargetErase, ErasesTheNamedPagesAndTakesTimePerPage)
{
    const EraseCase& c = GetParam();
    Target target(smallFlash(c.command), FaultPlan{});
    for (uint32_t page = 0; page < Pages; ++page)
        ASSERT_TRUE(target.memory().write(Memory::FlashBase + page * PageSize, bytes("00 00 00 00")));
    // Sync, then the case's erase command byte followed by its complement.
    feedAll(target, bytes("7F") + std::string{char(c.command), char(c.command ^ 0xFF)});

    const std::string frame = bytes(c.frame);
    // All but the last byte go in first, so the final byte's Answer, which carries the erase work
    // time, can be checked on its own.
    feedAll(target, frame.substr(0, frame.size() - 1));
    const Answer last = target.feed(static_cast<uint8_t>(frame.back()));

    EXPECT_EQ(hex(last.bytes), hex(std::string(1, char(c.lastAnswer))));
    // Work is PageTime times the number of pages erased. List erases three pages, so 21 ms; a bad
    // checksum erases none, so zero.
    EXPECT_EQ(last.work, PageTime * c.erased.size());
    for (uint32_t page = 0; page < Pages; ++page) {
        const bool erased = std::find(c.erased.begin(), c.erased.end(), page) != c.erased.end();
        EXPECT_EQ(hex(*target.memory().read(Memory::FlashBase + page * PageSize, 4)),
                  erased ? "FF FF FF FF" : "00 00 00 00")
            << "page " << page;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TargetErase, testing::ValuesIn(eraseCases),
                         [](const auto& info) { return std::string(info.param.name); });
}
