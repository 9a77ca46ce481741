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
Lines comPortStatus(const std::string& ComPort, int32_t LastError)
{
    if (LastError != LinkError::InvalidHandle)
        return {};
    return {"[ COM PORT ERROR: #" + std::to_string(LastError) + " : " + upper(ComPort) +
            " - already opened or not exist ]"};
}

Lines connected() { return {"[ CONNECTED ]"}; }
Lines connectTimeout() { return {"[ CONNECT TIMEOUT ]"}; }
Lines disconnected() { return {"[ DISCONNECTED ]"}; }

Lines getCmd(const std::string& res, const std::string& erase_cmd, bool Failed)
{
    if (Failed)
        return {"[ GET CMD TIMEOUT ]"};
    if (erase_cmd.empty())
        return {res, "[ NO ERASE COMMAND OFFERED ]"};
    return {res, "[ ERASE COMMAND DETECTED = 0x" + erase_cmd + " ]"};
}

Lines getVerCmd(const std::string& res, bool Failed)
{
    if (Failed)
        return {"[ GET VER CMD TIMEOUT ]"};
    return {res};
}

Lines getIdCmd(const std::string& res, const std::string& chip_id, bool Failed)
{
    if (Failed)
        return {"[ GET ID CMD TIMEOUT ]"};
    return {res, "[ CHIP ID DETECTED = 0x" + chip_id + " ]"};
}

Lines eraseStart(bool Failed)
{
    if (Failed)
        return {"[ Error: ERASE CMD START - TIMEOUT! ]"};
    return {"[ ERASE CMD - wait... ]"};
}

Lines eraseTimeEnd(TTime EraseTime, bool Failed)
{
    if (Failed)
        return {"[ Error: ERASE CMD END - TIMEOUT! ]"};
    return {"[ ERASE Time: " + formatHhNnSsZzz(EraseTime) + " ]", "[ ERASE CMD END - OK ]"};
}

Lines writeStart(bool Failed)
{
    if (Failed)
        return {"[ WRITE CMD START - TIMEOUT ]"};
    return {"[ WRITE CMD - wait... ]"};
}

Lines writeProgress(bool Failed)
{
    if (Failed)
        return {"[ WRITE CMD END - TIMEOUT ]"};
    return {};
}

Lines writeEnd(TTime WriteTime, bool Failed)
{
    if (Failed)
        return {"[ WRITE CMD END - TIMEOUT ]"};
    return {"[ WRITE CMD END Time: " + formatHhNnSsZzz(WriteTime) + "  ]"};
}

Lines goJumpEnd(bool Failed)
{
    if (Failed)
        return {"[ Error: GO JUMP 0x21 - TIMEOUT! ]"};
    return {"[ GO JUMP 0x21 - OK ]"};
}

Lines chipDetected(const std::string& name, uint32_t flashKB)
{
    return {"[ CHIP: " + name + ", " + std::to_string(flashKB) + " KB flash ]"};
}

Lines verifyEnd(uint32_t address, bool Failed)
{
    if (Failed)
        return {"[ VERIFY FAILED at " + hex8(address) + " ]"};
    return {"[ VERIFY OK ]"};
}

Lines readEnd(uint32_t address, size_t size, TTime ReadTime, bool Failed)
{
    if (Failed)
        return {"[ READ FAILED at " + hex8(address + static_cast<uint32_t>(size)) + " ]"};
    return {"[ READ " + std::to_string(size) + " BYTES FROM " + hex8(address) + " Time: " + formatHhNnSsZzz(ReadTime) +
            " ]"};
}

Lines boardControlFailed(const std::string& reason) { return {"[ Error: BOOT0/RESET - " + reason + " ]"}; }

Lines protectionEnd(TBootCmd code, bool Failed)
{
    const char* name = code == bcReadoutProtect     ? "READOUT PROTECT"
                       : code == bcReadoutUnprotect ? "READOUT UNPROTECT"
                       : code == bcWriteProtect     ? "WRITE PROTECT"
                                                    : "WRITE UNPROTECT";
    const std::string text = std::string(name) + " 0x" + BootFrames::hex2(static_cast<unsigned char>(code));
    if (Failed)
        return {"[ Error: " + text + " - TIMEOUT! ]"};
    return {"[ " + text + " - OK ]", "[ CHIP RESET - it applies its new protection ]"};
}

Lines chipResetItself() { return {"[ RESET THE BOARD INTO ITS BOOTLOADER BEFORE THE NEXT COMMAND ]"}; }

Lines chipProtected(const std::string& text) { return {"[ PROTECTED: " + text + " ]"}; }

Lines optionBytes(uint32_t address, const std::string& bytes, const std::vector<std::string>& meaning, bool Failed)
{
    if (Failed)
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

Lines debugNote(const std::string& text) { return {"[ DEBUG: " + text + " ]"}; }

namespace {

// Chains a log step after whatever handler the event already has.
template <class Handler, class Make> void chain(Handler& handler, const std::function<void(const std::string&)>& sink, Make make)
{
    handler = [previous = handler, sink, make](CommandRun* Sender, auto... args) {
        if (previous)
            previous(Sender, args...);
        for (const auto& line : make(args...))
            sink(line);
    };
}

} // namespace

void attach(CommandRun& run, std::function<void(const std::string&)> sink)
{
    chain(run.OnFileError, sink, [](const std::string& reason) { return fileError(reason); });
    chain(run.OnConnecting, sink, [] { return connecting(); });
    chain(run.OnComPortStatus, sink,
          [](const std::string& ComPort, TBootCmd, int32_t LastError, const std::string&) {
              return comPortStatus(ComPort, LastError);
          });
    chain(run.OnConnected, sink, [] { return connected(); });
    chain(run.OnConnectTimeout, sink, [](TBootCmd, const std::string&, bool) { return connectTimeout(); });
    chain(run.OnDisconnected, sink, [](TBootCmd, const std::string&, bool) { return disconnected(); });
    chain(run.OnGetCmd, sink, [](const std::string& res, const std::string& erase_cmd, bool Failed) {
        return getCmd(res, erase_cmd, Failed);
    });
    chain(run.OnGetVerCmd, sink, [](const std::string& res, bool Failed) { return getVerCmd(res, Failed); });
    chain(run.OnGetIdCmd, sink, [](const std::string& res, const std::string& chip_id, bool Failed) {
        return getIdCmd(res, chip_id, Failed);
    });
    chain(run.OnEraseStart, sink, [](bool Failed) { return eraseStart(Failed); });
    chain(run.OnEraseTimeEnd, sink, [](TTime EraseTime, bool Failed) { return eraseTimeEnd(EraseTime, Failed); });
    chain(run.OnWriteStart, sink, [](const std::string&, bool Failed) { return writeStart(Failed); });
    chain(run.OnWriteProgressCmd, sink, [](int64_t, TTime, bool Failed) { return writeProgress(Failed); });
    chain(run.OnWriteEnd, sink, [](TTime WriteTime, bool Failed) { return writeEnd(WriteTime, Failed); });
    chain(run.OnGoJumpEnd, sink, [](bool Failed) { return goJumpEnd(Failed); });
    chain(run.OnChipDetected, sink,
          [](const std::string& name, uint32_t flashKB) { return chipDetected(name, flashKB); });
    chain(run.OnVerifyEnd, sink, [](uint32_t address, TTime, bool Failed) { return verifyEnd(address, Failed); });
    chain(run.OnReadEnd, sink, [](uint32_t address, const std::string& data, TTime ReadTime, bool Failed) {
        return readEnd(address, data.size(), ReadTime, Failed);
    });
    chain(run.OnBoardControlFailed, sink, [](const std::string& reason) { return boardControlFailed(reason); });
    chain(run.OnProtectionEnd, sink, [](TBootCmd code, bool Failed) { return protectionEnd(code, Failed); });
    chain(run.OnChipResetItself, sink, [] { return chipResetItself(); });
    chain(run.OnChipProtected, sink, [](const std::string& text) { return chipProtected(text); });
    chain(run.OnDebugNote, sink, [](const std::string& text) { return debugNote(text); });
    chain(run.OnOptionBytes, sink,
          [](uint32_t address, const std::string& bytes, const std::vector<std::string>& meaning, bool Failed) {
              return optionBytes(address, bytes, meaning, Failed);
          });
}

} // namespace RunLogLines
