#pragma once
#include "BootCmd.h"
#include "RunOperation.h"
#include "RunObserver.h"

#include <functional>

#include <string>
#include <vector>

// The Terminal log lines for each event of a command run, shared by every front end
// so that the window and the command line print the same lines.
namespace RunLogLines {

using Lines = std::vector<std::string>;

Lines fileError(const std::string& reason);
Lines connecting();
Lines comPortStatus(const std::string& comPort, const LinkResult& opened, bool serialDevice);
Lines connected();
Lines connectTimeout();
Lines disconnected();
Lines getCmd(const std::string& res, const std::string& erase_cmd, bool failed);
Lines getVerCmd(const std::string& res, bool failed);
Lines getIdCmd(const std::string& res, const std::string& chip_id, bool failed);
Lines eraseStart(StepFailure failure);
Lines eraseTimeEnd(DayCount eraseTime, StepFailure failure);
Lines writePath(const WritePath& path);
Lines writeStart(bool failed);
Lines writeProgress(bool failed);
Lines writeEnd(DayCount writeTime, bool failed);
Lines goJumpEnd(bool failed);
Lines chipDetected(const std::string& name, uint32_t flashKB);
Lines verifyEnd(uint32_t address, bool failed, VerifyWay way = VerifyWay::ReadBack);
Lines crcDiffered(uint32_t address, uint32_t length, std::optional<uint32_t> sector);
// "3 of 4 sectors unchanged, skipped": the log line's text, and the batch table's.
std::string unchangedText(uint32_t unchanged, uint32_t total);
Lines unchangedSkipped(uint32_t unchanged, uint32_t total);
Lines changedOnlyUnavailable(const std::string& why);
Lines lowLatencyUnavailable(const std::string& why);
Lines readEnd(uint32_t address, size_t size, DayCount readTime, bool failed);
Lines boardControlFailed(const std::string& reason);
Lines protectionEnd(RunOperation code, bool failed);
Lines chipOutsideBootloader();
Lines chipProtected(const std::string& text);
Lines debugNote(const std::string& text);
Lines uniqueId(const BoardIdentity& board);
Lines serialNumber(uint64_t number, uint32_t address, SerialNumberState state);
Lines retry(int nextTry, int tries, const std::string& reason);
Lines optionBytes(uint32_t address, const std::string& bytes, const std::vector<std::string>& meaning, bool failed);

// The log lines of every step of a run, each handed to the sink: what the window's
// Terminal page and the command line print.
class Writer : public RunObserver {
public:
    explicit Writer(std::function<void(const std::string&)> sink) : FSink(std::move(sink)) {}

    void connecting() override;
    void linkOpened(const std::string& port, const LinkResult& result, bool serialDevice) override;
    void connected() override;
    void connectTimedOut(const std::string& reason) override;
    void commandList(const std::string& reply, const std::string& eraseCommand, bool failed) override;
    void bootloaderVersion(const std::string& reply, bool failed) override;
    void chipId(const std::string& reply, const std::string& id, bool failed) override;
    void chipIdentified(const std::string& name, uint32_t flashKb) override;
    void eraseStarted(StepFailure failure) override;
    void eraseEnded(DayCount took, StepFailure failure) override;
    void writePathChosen(const WritePath& path) override;
    void writeStarted(const std::string& chipId, bool failed) override;
    void blockWritten(int64_t percent, DayCount elapsed, bool failed) override;
    void writeEnded(DayCount took, bool failed) override;
    void verified(uint32_t firstBad, DayCount took, bool failed, VerifyWay way) override;
    void crcDiffered(uint32_t address, uint32_t length, std::optional<uint32_t> sector) override;
    void unchangedSkipped(uint32_t unchanged, uint32_t total) override;
    void changedOnlyUnavailable(const std::string& why) override;
    void lowLatencyUnavailable(const std::string& why) override;
    void readEnded(uint32_t address, const std::string& data, DayCount took, bool failed) override;
    void goEnded(bool failed) override;
    void boardIdentified(const BoardIdentity& board) override;
    void serialNumberWritten(uint64_t number, uint32_t address, SerialNumberState state) override;
    void retrying(int nextTry, int tries, const RunResult& failedTry) override;
    void boardControlFailed(const std::string& reason) override;
    void protectionChanged(RunOperation command, bool failed) override;
    void chipOutsideBootloader() override;
    void chipProtected(const std::string& text) override;
    void optionBytesRead(uint32_t address, const std::string& bytes, const std::vector<std::string>& meaning,
                         bool failed) override;
    void fileRefused(const std::string& reason) override;
    void debugNote(const std::string& text) override;
    void disconnected(const std::string& reason, bool failed) override;

private:
    void put(const Lines& lines);
    std::function<void(const std::string&)> FSink;
};

} // namespace RunLogLines
