#pragma once
#include "CommandRun.h"

#include <string>
#include <vector>

// The Terminal log lines for each event of a command run, shared by every front end
// so that the window and the command line print the same lines.
namespace RunLogLines {

using Lines = std::vector<std::string>;

Lines fileError(const std::string& reason);
Lines connecting();
Lines comPortStatus(const std::string& ComPort, int32_t LastError);
Lines connected();
Lines connectTimeout();
Lines disconnected();
Lines getCmd(const std::string& res, const std::string& erase_cmd, bool Failed);
Lines getVerCmd(const std::string& res, bool Failed);
Lines getIdCmd(const std::string& res, const std::string& chip_id, bool Failed);
Lines eraseStart(bool Failed);
Lines eraseTimeEnd(TTime EraseTime, bool Failed);
Lines writeStart(bool Failed);
Lines writeProgress(bool Failed);
Lines writeEnd(TTime WriteTime, bool Failed);
Lines goJumpEnd(bool Failed);
Lines chipDetected(const std::string& name, uint32_t flashKB);
Lines verifyEnd(uint32_t address, bool Failed);
Lines readEnd(uint32_t address, size_t size, TTime ReadTime, bool Failed);
Lines boardControlFailed(const std::string& reason);
Lines protectionEnd(TBootCmd code, bool Failed);
Lines chipResetItself();
Lines chipProtected(const std::string& text);
Lines debugNote(const std::string& text);
Lines optionBytes(uint32_t address, const std::string& bytes, const std::vector<std::string>& meaning, bool Failed);

// Connects every event of the run to sink, one call per log line, keeping any
// handler already assigned (it runs first).
void attach(CommandRun& run, std::function<void(const std::string&)> sink);

} // namespace RunLogLines
