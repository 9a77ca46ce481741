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

Lines comPortStatus(const std::string& ComPort, int32_t LastError)
{
    if (LastError <= 0)
        return {};
    Lines lines;
    if (LastError == LinkError::InvalidHandle)
        lines.push_back("[ COM PORT ERROR: #" + std::to_string(LastError) + " : " + upper(ComPort) +
                        " - already opened or not exist ]");
    lines.push_back("[ DISCONNECTED ]");
    return lines;
}

Lines connected() { return {"[ CONNECTED ]"}; }
Lines connectTimeout() { return {"[ CONNECT TIMEOUT ]"}; }
Lines disconnected() { return {"[ DISCONNECTED ]"}; }

Lines getCmd(const std::string& res, const std::string& erase_cmd, bool Timeout)
{
    if (Timeout)
        return {"[ GET CMD TIMEOUT ]"};
    if (erase_cmd.empty())
        return {res, "[ NO ERASE COMMAND OFFERED ]"};
    return {res, "[ ERASE COMMAND DETECTED = 0x" + erase_cmd + " ]"};
}

Lines getVerCmd(const std::string& res, bool Timeout)
{
    if (Timeout)
        return {"[ GET VER CMD TIMEOUT ]"};
    return {res};
}

Lines getIdCmd(const std::string& res, const std::string& chip_id, bool Timeout)
{
    if (Timeout)
        return {"[ GET ID CMD TIMEOUT ]"};
    return {res, "[ CHIP ID DETECTED = 0x" + chip_id + " ]"};
}

Lines eraseStart(bool Timeout)
{
    if (Timeout)
        return {"[ Error: ERASE CMD START - TIMEOUT! ]"};
    return {"[ ERASE CMD - wait... ]"};
}

Lines eraseTimeEnd(TTime EraseTime, bool Timeout)
{
    if (Timeout)
        return {"[ Error: ERASE CMD END - TIMEOUT! ]"};
    return {"[ ERASE Time: " + formatHhNnSsZzz(EraseTime) + " ]", "[ ERASE CMD END - OK ]"};
}

Lines writeStart(bool Timeout)
{
    if (Timeout)
        return {"[ WRITE CMD START - TIMEOUT ]"};
    return {"[ WRITE CMD - wait... ]"};
}

Lines writeProgress(bool Timeout)
{
    if (Timeout)
        return {"[ WRITE CMD END - TIMEOUT ]"};
    return {};
}

Lines writeEnd(TTime WriteTime, bool Timeout)
{
    if (Timeout)
        return {"[ WRITE CMD END - TIMEOUT ]"};
    return {"[ WRITE CMD END Time: " + formatHhNnSsZzz(WriteTime) + "  ]"};
}

Lines goJumpEnd(bool Timeout)
{
    if (Timeout)
        return {"[ Error: GO JUMP 0x21 - TIMEOUT! ]"};
    return {"[ GO JUMP 0x21 - OK ]"};
}

Lines chipDetected(const std::string& name, uint32_t flashKB)
{
    return {"[ CHIP: " + name + ", " + std::to_string(flashKB) + " KB flash ]"};
}

Lines verifyEnd(uint32_t address, bool Timeout)
{
    if (Timeout)
        return {"[ VERIFY FAILED at " + hex8(address) + " ]"};
    return {"[ VERIFY OK ]"};
}

Lines readEnd(uint32_t address, size_t size, TTime ReadTime, bool Timeout)
{
    if (Timeout)
        return {"[ READ FAILED at " + hex8(address + static_cast<uint32_t>(size)) + " ]"};
    return {"[ READ " + std::to_string(size) + " BYTES FROM " + hex8(address) + " Time: " + formatHhNnSsZzz(ReadTime) +
            " ]"};
}

Lines boardControlFailed(const std::string& reason) { return {"[ Error: BOOT0/RESET - " + reason + " ]"}; }

Lines protectionEnd(TBootCmd code, bool Timeout)
{
    const char* name = code == bcReadoutProtect     ? "READOUT PROTECT"
                       : code == bcReadoutUnprotect ? "READOUT UNPROTECT"
                       : code == bcWriteProtect     ? "WRITE PROTECT"
                                                    : "WRITE UNPROTECT";
    const std::string text = std::string(name) + " 0x" + BootFrames::hex2(static_cast<unsigned char>(code));
    if (Timeout)
        return {"[ Error: " + text + " - TIMEOUT! ]"};
    return {"[ " + text + " - OK ]", "[ CHIP RESET - it applies its new protection ]"};
}

Lines chipResetItself() { return {"[ RESET THE BOARD INTO ITS BOOTLOADER BEFORE THE NEXT COMMAND ]"}; }

Lines chipProtected(const std::string& text) { return {"[ PROTECTED: " + text + " ]"}; }

Lines optionBytes(uint32_t address, const std::string& bytes, const std::vector<std::string>& meaning, bool Timeout)
{
    if (Timeout)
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

namespace {

// Chains a log step after whatever handler the event already has.
template <class Handler, class Make> void chain(Handler& handler, const std::function<void(const std::string&)>& sink, Make make)
{
    handler = [previous = handler, sink, make](TMyThread* Sender, auto... args) {
        if (previous)
            previous(Sender, args...);
        for (const auto& line : make(args...))
            sink(line);
    };
}

} // namespace

void attach(TMyThread& run, std::function<void(const std::string&)> sink)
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
    chain(run.OnGetCmd, sink, [](const std::string& res, const std::string& erase_cmd, bool Timeout) {
        return getCmd(res, erase_cmd, Timeout);
    });
    chain(run.OnGetVerCmd, sink, [](const std::string& res, bool Timeout) { return getVerCmd(res, Timeout); });
    chain(run.OnGetIdCmd, sink, [](const std::string& res, const std::string& chip_id, bool Timeout) {
        return getIdCmd(res, chip_id, Timeout);
    });
    chain(run.OnEraseStart, sink, [](bool Timeout) { return eraseStart(Timeout); });
    chain(run.OnEraseTimeEnd, sink, [](TTime EraseTime, bool Timeout) { return eraseTimeEnd(EraseTime, Timeout); });
    chain(run.OnWriteStart, sink, [](const std::string&, bool Timeout) { return writeStart(Timeout); });
    chain(run.OnWriteProgressCmd, sink, [](int64_t, TTime, bool Timeout) { return writeProgress(Timeout); });
    chain(run.OnWriteEnd, sink, [](TTime WriteTime, bool Timeout) { return writeEnd(WriteTime, Timeout); });
    chain(run.OnGoJumpEnd, sink, [](bool Timeout) { return goJumpEnd(Timeout); });
    chain(run.OnChipDetected, sink,
          [](const std::string& name, uint32_t flashKB) { return chipDetected(name, flashKB); });
    chain(run.OnVerifyEnd, sink, [](uint32_t address, TTime, bool Timeout) { return verifyEnd(address, Timeout); });
    chain(run.OnReadEnd, sink, [](uint32_t address, const std::string& data, TTime ReadTime, bool Timeout) {
        return readEnd(address, data.size(), ReadTime, Timeout);
    });
    chain(run.OnBoardControlFailed, sink, [](const std::string& reason) { return boardControlFailed(reason); });
    chain(run.OnProtectionEnd, sink, [](TBootCmd code, bool Timeout) { return protectionEnd(code, Timeout); });
    chain(run.OnChipResetItself, sink, [] { return chipResetItself(); });
    chain(run.OnChipProtected, sink, [](const std::string& text) { return chipProtected(text); });
    chain(run.OnOptionBytes, sink,
          [](uint32_t address, const std::string& bytes, const std::vector<std::string>& meaning, bool Timeout) {
              return optionBytes(address, bytes, meaning, Timeout);
          });
}

} // namespace RunLogLines
