#include "RunLogLines.h"

#include <gtest/gtest.h>

namespace {

using Lines = RunLogLines::Lines;
constexpr DayCount oneAndAHalfSeconds = 1.5 / 86400.0;
const LinkResult portRefused = LinkResult::failure(LinkResult::Kind::Refused, "Port COM7 does not exist");
const LinkResult permissionDenied = LinkResult::failure(LinkResult::Kind::SystemFailure, "Permission denied", 13);

struct LogCase {
    const char* name;
    Lines actual;
    Lines expected;
    friend void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }
};

class RunLogLinesText : public ::testing::TestWithParam<LogCase> {};

TEST_P(RunLogLinesText, MatchesTheTerminalText) { EXPECT_EQ(GetParam().actual, GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Events, RunLogLinesText,
    ::testing::Values(
        LogCase{"PortMissing", RunLogLines::comPortStatus("com7", portRefused, true),
                {"[ COM PORT ERROR: #6 : COM7 - already opened or not exist ]"}},
        LogCase{"PortOtherError", RunLogLines::comPortStatus("/dev/ttyUSB0", permissionDenied, true), {}},
        LogCase{"PortOpened", RunLogLines::comPortStatus("COM7", LinkResult::success(), true), {}},
        // A network server's refusal is not a port of this computer: its text says it.
        LogCase{"ServerRefused", RunLogLines::comPortStatus("tcp://127.0.0.1:1", portRefused, false), {}},
        LogCase{"Get", RunLogLines::getCmd("[ACK] 0B [ACK] ", "44", false),
                {"[ACK] 0B [ACK] ", "[ ERASE COMMAND DETECTED = 0x44 ]"}},
        LogCase{"GetTimeout", RunLogLines::getCmd("", "44", true), {"[ GET CMD TIMEOUT ]"}},
        LogCase{"VersionTimeout", RunLogLines::getVerCmd("", true), {"[ GET VER CMD TIMEOUT ]"}},
        LogCase{"Id", RunLogLines::getIdCmd("[ACK] 01 04 13 [ACK] ", "413", false),
                {"[ACK] 01 04 13 [ACK] ", "[ CHIP ID DETECTED = 0x413 ]"}},
        LogCase{"IdTimeout", RunLogLines::getIdCmd("", "413", true), {"[ GET ID CMD TIMEOUT ]"}},
        LogCase{"EraseStart", RunLogLines::eraseStart(StepFailure::None), {"[ ERASE CMD - wait... ]"}},
        LogCase{"EraseUnanswered", RunLogLines::eraseStart(StepFailure::NoAnswer), {"[ Error: ERASE CMD START - TIMEOUT! ]"}},
        LogCase{"EraseRefused", RunLogLines::eraseStart(StepFailure::Refused), {"[ Error: ERASE CMD START - REFUSED! ]"}},
        LogCase{"EraseNotSent", RunLogLines::eraseStart(StepFailure::NotAsked), {"[ Error: ERASE CMD START - NOT SENT! ]"}},
        LogCase{"EraseEnd", RunLogLines::eraseTimeEnd(oneAndAHalfSeconds, StepFailure::None),
                {"[ ERASE Time: 00:00:01.500 ]", "[ ERASE CMD END - OK ]"}},
        LogCase{"EraseEndTimeout", RunLogLines::eraseTimeEnd(0, StepFailure::NoAnswer), {"[ Error: ERASE CMD END - TIMEOUT! ]"}},
        LogCase{"EraseEndRefused", RunLogLines::eraseTimeEnd(0, StepFailure::Refused), {"[ Error: ERASE CMD END - REFUSED! ]"}},
        LogCase{"SerialNumberInDoubt", RunLogLines::serialNumber(802, 0x08007000, SerialNumberState::Unconfirmed),
                {"[ Error: SERIAL NUMBER 802 AT 0x08007000 - WRITTEN, NOT CONFIRMED ]"}},
        LogCase{"WriteEnd", RunLogLines::writeEnd(oneAndAHalfSeconds, false),
                {"[ WRITE CMD END Time: 00:00:01.500  ]"}},
        LogCase{"WriteProgress", RunLogLines::writeProgress(false), {}},
        LogCase{"WriteProgressTimeout", RunLogLines::writeProgress(true), {"[ WRITE CMD END - TIMEOUT ]"}},
        LogCase{"Go", RunLogLines::goJumpEnd(false), {"[ GO JUMP 0x21 - OK ]"}},
        LogCase{"GoTimeout", RunLogLines::goJumpEnd(true), {"[ Error: GO JUMP 0x21 - TIMEOUT! ]"}},
        LogCase{"Chip", RunLogLines::chipDetected("STM32F405/F407/F415/F417", 1024),
                {"[ CHIP: STM32F405/F407/F415/F417, 1024 KB flash ]"}},
        LogCase{"Verify", RunLogLines::verifyEnd(0, false), {"[ VERIFY OK ]"}},
        LogCase{"VerifyFailed", RunLogLines::verifyEnd(0x0800012A, true), {"[ VERIFY FAILED at 0x0800012A ]"}},
        LogCase{"VerifyByCrc", RunLogLines::verifyEnd(0, false, VerifyWay::ChipCrc), {"[ VERIFY OK - CRC ]"}},
        LogCase{"CrcDiffersInASector", RunLogLines::crcDiffered(0x08004000, 0x4000, 1),
                {"[ CRC DIFFERS: sector 1, 0x08004000 to 0x08007FFF ]"}},
        LogCase{"CrcDiffersOnAnUnknownChip", RunLogLines::crcDiffered(0x08000000, 1000, std::nullopt),
                {"[ CRC DIFFERS: 0x08000000 to 0x080003E7 ]"}},
        LogCase{"UnchangedSkipped", RunLogLines::unchangedSkipped(3, 4), {"[ 3 of 4 sectors unchanged, skipped ]"}},
        LogCase{"Read", RunLogLines::readEnd(0x08000000, 65536, oneAndAHalfSeconds, false),
                {"[ READ 65536 BYTES FROM 0x08000000 Time: 00:00:01.500 ]"}},
        LogCase{"ReadFailed", RunLogLines::readEnd(0x08000000, 512, 0, true), {"[ READ FAILED at 0x08000200 ]"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
