#include "RunRecorder.h"

#include "LinkSettings.h"

#include <cstdio>

namespace {
const char* flag(bool failed) { return failed ? "failed" : "ok"; }

std::string hex8(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}
}

namespace {

// Each step as a short text into the recorder; the chip-aware ones only when all is set.
class RecordingObserver : public RunObserver {
public:
    explicit RecordingObserver(RunRecorder& recorder) : FRecorder(recorder) {}

    void connecting() override { FRecorder.events.push_back("connecting"); }
    void connected() override { FRecorder.events.push_back("connected"); }
    void linkOpened(const std::string&, const LinkResult& result, bool) override
    {
        FRecorder.events.push_back(std::string("linkOpened ") + kindName(result.kind));
    }
    void connectTimedOut(const std::string&) override { FRecorder.events.push_back("connectTimedOut"); }
    void disconnected(const std::string& reason, bool failed) override
    {
        FRecorder.lastTimeout = failed;
        FRecorder.reason = reason;
        FRecorder.events.push_back(std::string("disconnected ") + flag(failed));
    }
    void commandList(const std::string& reply, const std::string& erase, bool failed) override
    {
        FRecorder.events.push_back(std::string("commandList ") + flag(failed) + " " + erase + " " + reply);
    }
    void bootloaderVersion(const std::string& reply, bool failed) override
    {
        FRecorder.events.push_back(std::string("bootloaderVersion ") + flag(failed) + " " + reply);
    }
    void chipId(const std::string& reply, const std::string& id, bool failed) override
    {
        FRecorder.events.push_back(std::string("chipId ") + flag(failed) + " " + id + " " + reply);
    }
    void eraseStarted(StepFailure failure) override
    {
        FRecorder.events.push_back(std::string("eraseStarted ") + flag(failure != StepFailure::None));
    }
    void eraseEnded(DayCount took, StepFailure failure) override
    {
        FRecorder.lastEraseTime = took;
        FRecorder.events.push_back(std::string("eraseEnded ") + flag(failure != StepFailure::None));
    }
    void goEnded(bool failed) override { FRecorder.events.push_back(std::string("goEnded ") + flag(failed)); }
    void writeStarted(const std::string& id, bool failed) override
    {
        FRecorder.events.push_back(std::string("writeStarted ") + flag(failed) + " " + id);
    }
    void blockWritten(int64_t percent, DayCount, bool failed) override
    {
        FRecorder.events.push_back(std::string("blockWritten ") + flag(failed) + " " + std::to_string(percent));
    }
    void writeEnded(DayCount, bool failed) override { FRecorder.events.push_back(std::string("writeEnded ") + flag(failed)); }
    void fileRefused(const std::string& reason) override { FRecorder.events.push_back("fileRefused " + reason); }
    void boardControlFailed(const std::string& reason) override
    {
        FRecorder.events.push_back("boardControlFailed " + reason);
    }
    void protectionChanged(RunOperation code, bool failed) override
    {
        FRecorder.events.push_back("protectionChanged " + operationName(code) + " " + flag(failed));
    }
    void chipOutsideBootloader() override { FRecorder.events.push_back("chipOutsideBootloader"); }
    void chipProtected(const std::string& text) override { FRecorder.events.push_back("chipProtected " + text); }
    void retrying(int nextTry, int tries, const RunResult&) override
    {
        FRecorder.events.push_back("retrying " + std::to_string(nextTry) + " of " + std::to_string(tries));
    }
    // Not kept as events (one per block), but each shows the run is still going.
    void readProgress(int64_t, DayCount) override { ++FRecorder.notices; }
    void ended(const RunResult& result) override
    {
        FRecorder.terminated = true;
        FRecorder.result = result;
    }
    void chipIdentified(const std::string& name, uint32_t kb) override
    {
        if (FRecorder.recordAll)
            FRecorder.events.push_back("chipIdentified " + name + " " + std::to_string(kb));
    }
    void verified(uint32_t address, DayCount, bool failed, VerifyWay way) override
    {
        if (FRecorder.recordAll)
            FRecorder.events.push_back(std::string("verified ") + flag(failed) + " " + hex8(address) +
                               (way == VerifyWay::ChipCrc ? " crc" : ""));
    }
    void crcDiffered(uint32_t address, uint32_t length, std::optional<uint32_t> sector) override
    {
        if (FRecorder.recordAll)
            FRecorder.events.push_back("crcDiffered " + hex8(address) + " " + std::to_string(length) +
                               (sector ? " sector " + std::to_string(*sector) : std::string()));
    }
    void unchangedSkipped(uint32_t unchanged, uint32_t total) override
    {
        FRecorder.events.push_back("unchangedSkipped " + std::to_string(unchanged) + " of " + std::to_string(total));
    }
    void changedOnlyUnavailable(const std::string& why) override { FRecorder.events.push_back("changedOnlyUnavailable " + why); }
    void readEnded(uint32_t address, const std::string& data, DayCount, bool failed) override
    {
        if (!FRecorder.recordAll)
            return;
        FRecorder.readData = data;
        FRecorder.events.push_back(std::string("readEnded ") + flag(failed) + " " + hex8(address) + " " +
                           std::to_string(data.size()));
    }

private:
    RunRecorder& FRecorder;
};

} // namespace

std::string operationName(RunOperation operation)
{
    switch (operation) {
    case RunOperation::None: return "None";
    case RunOperation::Get: return "Get";
    case RunOperation::GetVersion: return "GetVersion";
    case RunOperation::GetId: return "GetId";
    case RunOperation::Read: return "Read";
    case RunOperation::Go: return "Go";
    case RunOperation::Upload: return "Upload";
    case RunOperation::Erase: return "Erase";
    case RunOperation::WriteProtect: return "WriteProtect";
    case RunOperation::WriteUnprotect: return "WriteUnprotect";
    case RunOperation::ReadoutProtect: return "ReadoutProtect";
    case RunOperation::ReadoutUnprotect: return "ReadoutUnprotect";
    case RunOperation::HardReset: return "HardReset";
    case RunOperation::Boot0High: return "Boot0High";
    case RunOperation::Boot0Low: return "Boot0Low";
    case RunOperation::ReadOptionBytes: return "ReadOptionBytes";
    }
    return "?";
}

void RunRecorder::attach(CommandRun& run)
{
    if (attachedTo == &run)
        return;
    attachedTo = &run;
    run.addObserver(std::make_shared<RecordingObserver>(*this));
}

void RunRecorder::attachAll(CommandRun& run)
{
    recordAll = true;
    attach(run);
}

bool RunRecorder::runToEnd(EventLoop& loop, CommandRun& run, std::chrono::milliseconds quietLimit)
{
    run.start();
    for (;;) {
        const size_t seen = notices + events.size();
        if (!loop.runUntil([&] { return terminated || notices + events.size() != seen; }, quietLimit))
            return false;
        if (terminated)
            return true;
    }
}

std::shared_ptr<CommandRun> makeSerialRun(MainThread& loop, const std::string& port, RunOperation command,
                                         const std::string& baud)
{
    auto run = CommandRun::create(loop);
    LinkSettings link;
    link.port = port;
    link.baud = baud;
    run->setLinkFactory(makeLinkFactory(link));
    run->setup().command = command;
    // These runs test the ROM bootloader's commands against the simulator's faults in
    // them; the flasher has suites of its own.
    run->setup().flasher = false;
    return run;
}
