#include "RunLogLines.h"

#include "BootFrames.h"
#include "LinkError.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace RunLogLines {

namespace {
std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

using BootFrames::hex8;
} // namespace

Lines fileError(const std::string& reason) { return {"[ FILE ERROR: " + reason + " ]"}; }

Lines connecting() { return {"[ connecting... ]"}; }

// The run's end says "[ DISCONNECTED ]" once, also after a link that did not open.
Lines comPortStatus(const std::string& comPort, const LinkResult& opened, bool serialDevice)
{
    const auto shown = LinkError::shownNumber(opened, serialDevice);
    if (!shown)
        return {};
    return {"[ COM PORT ERROR: #" + std::to_string(*shown) + " : " + upper(comPort) +
            " - already opened or not exist ]"};
}

Lines connected() { return {"[ CONNECTED ]"}; }
Lines connectTimeout() { return {"[ CONNECT TIMEOUT ]"}; }
Lines disconnected() { return {"[ DISCONNECTED ]"}; }

Lines getCmd(const std::string& res, const std::string& erase_cmd, bool failed)
{
    if (failed)
        return {"[ GET CMD TIMEOUT ]"};
    if (erase_cmd.empty())
        return {res, "[ NO ERASE COMMAND OFFERED ]"};
    return {res, "[ ERASE COMMAND DETECTED = 0x" + erase_cmd + " ]"};
}

Lines getVerCmd(const std::string& res, bool failed)
{
    if (failed)
        return {"[ GET VER CMD TIMEOUT ]"};
    return {res};
}

Lines getIdCmd(const std::string& res, const std::string& chip_id, bool failed)
{
    if (failed)
        return {"[ GET ID CMD TIMEOUT ]"};
    return {res, "[ CHIP ID DETECTED = 0x" + chip_id + " ]"};
}

// Only silence is a time-out: a refusal or an erase never asked says so.
Lines eraseStart(StepFailure failure)
{
    switch (failure) {
    case StepFailure::None: break;
    case StepFailure::NoAnswer: return {"[ Error: ERASE CMD START - TIMEOUT! ]"};
    case StepFailure::Refused: return {"[ Error: ERASE CMD START - REFUSED! ]"};
    case StepFailure::NotAsked: return {"[ Error: ERASE CMD START - NOT SENT! ]"};
    }
    return {"[ ERASE CMD - wait... ]"};
}

Lines eraseTimeEnd(DayCount eraseTime, StepFailure failure)
{
    switch (failure) {
    case StepFailure::None: break;
    case StepFailure::NoAnswer: return {"[ Error: ERASE CMD END - TIMEOUT! ]"};
    case StepFailure::Refused:
    case StepFailure::NotAsked: return {"[ Error: ERASE CMD END - REFUSED! ]"};
    }
    return {"[ ERASE Time: " + formatHhNnSsZzz(eraseTime) + " ]", "[ ERASE CMD END - OK ]"};
}

Lines writePath(const WritePath& path)
{
    if (path.flasher)
        return {"[ WRITE - FLASHER IN RAM, " + std::to_string(path.baud) + " bit/s" + (path.compressed ? ", LZ4" : "") +
                " ]"};
    return {"[ WRITE - ROM BOOTLOADER ]", "[ NO FLASHER: " + path.why + " ]"};
}

Lines writeStart(bool failed)
{
    if (failed)
        return {"[ WRITE CMD START - TIMEOUT ]"};
    return {"[ WRITE CMD - wait... ]"};
}

Lines writeProgress(bool failed)
{
    if (failed)
        return {"[ WRITE CMD END - TIMEOUT ]"};
    return {};
}

Lines writeEnd(DayCount writeTime, bool failed)
{
    if (failed)
        return {"[ WRITE CMD END - TIMEOUT ]"};
    return {"[ WRITE CMD END Time: " + formatHhNnSsZzz(writeTime) + "  ]"};
}

Lines goJumpEnd(bool failed)
{
    if (failed)
        return {"[ Error: GO JUMP 0x21 - TIMEOUT! ]"};
    return {"[ GO JUMP 0x21 - OK ]"};
}

Lines chipDetected(const std::string& name, uint32_t flashKB)
{
    return {"[ CHIP: " + name + ", " + std::to_string(flashKB) + " KB flash ]"};
}

Lines verifyEnd(uint32_t address, bool failed, VerifyWay way)
{
    if (failed)
        return {"[ VERIFY FAILED at " + hex8(address) + " ]"};
    return {way == VerifyWay::ChipCrc ? "[ VERIFY OK - CRC ]" : "[ VERIFY OK ]"};
}

Lines crcDiffered(uint32_t address, uint32_t length, std::optional<uint32_t> sector)
{
    const std::string where = hex8(address) + " to " + hex8(address + length - 1);
    return {"[ CRC DIFFERS: " + (sector ? "sector " + std::to_string(*sector) + ", " : std::string()) + where + " ]"};
}

std::string unchangedText(uint32_t unchanged, uint32_t total)
{
    return std::to_string(unchanged) + " of " + std::to_string(total) + " sectors unchanged, skipped";
}

Lines unchangedSkipped(uint32_t unchanged, uint32_t total) { return {"[ " + unchangedText(unchanged, total) + " ]"}; }

Lines changedOnlyUnavailable(const std::string& why)
{
    return {"[ CHANGED ONLY: " + why + " - full upload ]"};
}

Lines lowLatencyUnavailable(const std::string& why) { return {"[ NO LOW LATENCY: " + why + " ]"}; }

Lines readEnd(uint32_t address, size_t size, DayCount readTime, bool failed)
{
    if (failed)
        return {"[ READ FAILED at " + hex8(address + static_cast<uint32_t>(size)) + " ]"};
    return {"[ READ " + std::to_string(size) + " BYTES FROM " + hex8(address) + " Time: " + formatHhNnSsZzz(readTime) +
            " ]"};
}

Lines boardControlFailed(const std::string& reason) { return {"[ Error: BOOT0/RESET - " + reason + " ]"}; }

Lines protectionEnd(RunOperation code, bool failed)
{
    const std::string text =
        std::string(protectionName(code)) + " 0x" + BootFrames::hex2(byteOf(protectionOpcode(code)));
    if (failed)
        return {"[ Error: " + text + " - TIMEOUT! ]"};
    return {"[ " + text + " - OK ]", "[ CHIP RESET - it applies its new protection ]"};
}

Lines chipOutsideBootloader() { return {"[ RESET THE BOARD INTO ITS BOOTLOADER BEFORE THE NEXT COMMAND ]"}; }

Lines chipProtected(const std::string& text) { return {"[ PROTECTED: " + text + " ]"}; }

Lines optionBytes(uint32_t address, const std::string& bytes, const std::vector<std::string>& meaning, bool failed)
{
    if (failed)
        return {"[ Error: OPTION BYTES - NOT READ ]"};
    Lines lines;
    for (size_t row = 0; row < bytes.size(); row += 16) {
        std::string text = "[ OPTION BYTES " + hex8(address + static_cast<uint32_t>(row)) + ":";
        for (size_t i = row; i < std::min(bytes.size(), row + 16); ++i)
            text += " " + BootFrames::hex2(static_cast<unsigned char>(bytes[i]));
        lines.push_back(text + " ]");
    }
    for (const std::string& line : meaning)
        lines.push_back("[ " + line + " ]");
    return lines;
}

Lines uniqueId(const BoardIdentity& board)
{
    if (!board.uniqueId.empty())
        return {"[ UNIQUE ID = " + board.uniqueId + " ]"};
    if (!board.uniqueIdMissing.empty())
        return {"[ UNIQUE ID NOT READ: " + board.uniqueIdMissing + " ]"};
    return {};
}

Lines serialNumber(uint64_t number, uint32_t address, SerialNumberState state)
{
    const std::string text = "SERIAL NUMBER " + std::to_string(number) + " AT " + hex8(address);
    switch (state) {
    case SerialNumberState::Confirmed: break;
    case SerialNumberState::Unconfirmed: return {"[ Error: " + text + " - WRITTEN, NOT CONFIRMED ]"};
    case SerialNumberState::NotWritten: return {"[ Error: " + text + " - FAILED ]"};
    }
    return {"[ " + text + " - OK ]"};
}

Lines retry(int nextTry, int tries, const std::string& reason)
{
    return {"[ TRY " + std::to_string(nextTry) + " OF " + std::to_string(tries) + " - the last one failed: " + reason +
            " ]"};
}

Lines debugNote(const std::string& text) { return {"[ DEBUG: " + text + " ]"}; }

void Writer::put(const Lines& lines)
{
    for (const auto& line : lines)
        FSink(line);
}

void Writer::connecting() { put(RunLogLines::connecting()); }
void Writer::linkOpened(const std::string& port, const LinkResult& result, bool serialDevice)
{
    put(comPortStatus(port, result, serialDevice));
}
void Writer::connected() { put(RunLogLines::connected()); }
void Writer::connectTimedOut(const std::string&) { put(connectTimeout()); }
void Writer::commandList(const std::string& reply, const std::string& eraseCommand, bool failed)
{
    put(getCmd(reply, eraseCommand, failed));
}
void Writer::bootloaderVersion(const std::string& reply, bool failed) { put(getVerCmd(reply, failed)); }
void Writer::chipId(const std::string& reply, const std::string& id, bool failed) { put(getIdCmd(reply, id, failed)); }
void Writer::chipIdentified(const std::string& name, uint32_t flashKb) { put(chipDetected(name, flashKb)); }
void Writer::eraseStarted(StepFailure failure) { put(eraseStart(failure)); }
void Writer::eraseEnded(DayCount took, StepFailure failure) { put(eraseTimeEnd(took, failure)); }
void Writer::writePathChosen(const WritePath& path) { put(writePath(path)); }
void Writer::writeStarted(const std::string&, bool failed) { put(writeStart(failed)); }
void Writer::blockWritten(int64_t, DayCount, bool failed) { put(writeProgress(failed)); }
void Writer::writeEnded(DayCount took, bool failed) { put(writeEnd(took, failed)); }
void Writer::verified(uint32_t firstBad, DayCount, bool failed, VerifyWay way)
{
    put(verifyEnd(firstBad, failed, way));
}
void Writer::crcDiffered(uint32_t address, uint32_t length, std::optional<uint32_t> sector)
{
    put(RunLogLines::crcDiffered(address, length, sector));
}
void Writer::unchangedSkipped(uint32_t unchanged, uint32_t total)
{
    put(RunLogLines::unchangedSkipped(unchanged, total));
}
void Writer::changedOnlyUnavailable(const std::string& why) { put(RunLogLines::changedOnlyUnavailable(why)); }
void Writer::lowLatencyUnavailable(const std::string& why) { put(RunLogLines::lowLatencyUnavailable(why)); }
void Writer::readEnded(uint32_t address, const std::string& data, DayCount took, bool failed)
{
    put(readEnd(address, data.size(), took, failed));
}
void Writer::goEnded(bool failed) { put(goJumpEnd(failed)); }
void Writer::boardIdentified(const BoardIdentity& board) { put(uniqueId(board)); }
void Writer::serialNumberWritten(uint64_t number, uint32_t address, SerialNumberState state)
{
    put(serialNumber(number, address, state));
}
void Writer::retrying(int nextTry, int tries, const RunResult& failedTry) { put(retry(nextTry, tries, failedTry.text)); }
void Writer::boardControlFailed(const std::string& reason) { put(RunLogLines::boardControlFailed(reason)); }
void Writer::protectionChanged(RunOperation command, bool failed) { put(protectionEnd(command, failed)); }
void Writer::chipOutsideBootloader() { put(RunLogLines::chipOutsideBootloader()); }
void Writer::chipProtected(const std::string& text) { put(RunLogLines::chipProtected(text)); }
void Writer::optionBytesRead(uint32_t address, const std::string& bytes, const std::vector<std::string>& meaning,
                             bool failed)
{
    put(optionBytes(address, bytes, meaning, failed));
}
void Writer::fileRefused(const std::string& reason) { put(fileError(reason)); }
void Writer::debugNote(const std::string& text) { put(RunLogLines::debugNote(text)); }
void Writer::disconnected(const std::string&, bool) { put(RunLogLines::disconnected()); }

} // namespace RunLogLines
