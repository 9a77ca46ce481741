#pragma once
#include "MyThreadU.h"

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
Lines getCmd(const std::string& res, const std::string& erase_cmd, bool Timeout);
Lines getVerCmd(const std::string& res, bool Timeout);
Lines getIdCmd(const std::string& res, const std::string& chip_id, bool Timeout);
Lines eraseStart(bool Timeout);
Lines eraseTimeEnd(TTime EraseTime, bool Timeout);
Lines writeStart(bool Timeout);
Lines writeProgress(bool Timeout);
Lines writeEnd(TTime WriteTime, bool Timeout);
Lines goJumpEnd(bool Timeout);
Lines chipDetected(const std::string& name, uint32_t flashKB);
Lines verifyEnd(uint32_t address, bool Timeout);
Lines readEnd(uint32_t address, size_t size, TTime ReadTime, bool Timeout);
Lines boardControlFailed(const std::string& reason);
Lines protectionEnd(TBootCmd code, bool Timeout);
Lines chipResetItself();
Lines chipProtected(const std::string& text);
Lines optionBytes(uint32_t address, const std::string& bytes, const std::vector<std::string>& meaning, bool Timeout);

// Connects every event of the run to sink, one call per log line, keeping any
// handler already assigned (it runs first).
void attach(TMyThread& run, std::function<void(const std::string&)> sink);

} // namespace RunLogLines
