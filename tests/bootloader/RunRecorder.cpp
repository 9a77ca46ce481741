#include "RunRecorder.h"

#include "LinkSettings.h"

#include <cstdio>

namespace {
const char* flag(bool timeout) { return timeout ? "timeout" : "ok"; }

std::string hex8(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}
}

void RunRecorder::attach(CommandRun& run)
{
    run.OnConnecting = [this](CommandRun*) { events.push_back("Connecting"); };
    run.OnConnected = [this](CommandRun*) { events.push_back("Connected"); };
    run.OnComPortStatus = [this](CommandRun*, const std::string&, TBootCmd, int32_t e, const std::string&) {
        events.push_back("ComPortStatus " + std::to_string(e));
    };
    run.OnConnectTimeout = [this](CommandRun*, TBootCmd, const std::string&, bool t) {
        events.push_back(std::string("ConnectTimeout ") + flag(t));
    };
    run.OnDisconnected = [this](CommandRun*, TBootCmd, const std::string&, bool t) {
        lastTimeout = t;
        events.push_back(std::string("Disconnected ") + flag(t));
    };
    run.OnGetCmd = [this](CommandRun*, const std::string& res, const std::string& erase, bool t) {
        events.push_back(std::string("GetCmd ") + flag(t) + " " + erase + " " + res);
    };
    run.OnGetVerCmd = [this](CommandRun*, const std::string& res, bool t) {
        events.push_back(std::string("GetVerCmd ") + flag(t) + " " + res);
    };
    run.OnGetIdCmd = [this](CommandRun*, const std::string& res, const std::string& id, bool t) {
        events.push_back(std::string("GetIdCmd ") + flag(t) + " " + id + " " + res);
    };
    run.OnEraseStart = [this](CommandRun*, bool t) { events.push_back(std::string("EraseStart ") + flag(t)); };
    run.OnEraseTimeEnd = [this](CommandRun*, TTime time, bool t) {
        lastEraseTime = time;
        events.push_back(std::string("EraseTimeEnd ") + flag(t));
    };
    run.OnGoJumpEnd = [this](CommandRun*, bool t) { events.push_back(std::string("GoJumpEnd ") + flag(t)); };
    run.OnWriteStart = [this](CommandRun*, const std::string& id, bool t) {
        events.push_back(std::string("WriteStart ") + flag(t) + " " + id);
    };
    run.OnWriteProgressCmd = [this](CommandRun*, int64_t progress, TTime, bool t) {
        events.push_back(std::string("WriteProgress ") + flag(t) + " " + std::to_string(progress));
    };
    run.OnWriteEnd = [this](CommandRun*, TTime, bool t) { events.push_back(std::string("WriteEnd ") + flag(t)); };
    run.OnFileError = [this](CommandRun*, const std::string& reason) { events.push_back("FileError " + reason); };
    run.OnBoardControlFailed = [this](CommandRun*, const std::string& reason) {
        events.push_back("BoardControlFailed " + reason);
    };
    run.OnProtectionEnd = [this](CommandRun*, TBootCmd code, bool t) {
        events.push_back("ProtectionEnd " + std::to_string(code) + " " + flag(t));
    };
    run.OnChipResetItself = [this](CommandRun*) { events.push_back("ChipResetItself"); };
    run.OnChipProtected = [this](CommandRun*, const std::string& text) { events.push_back("ChipProtected " + text); };
    // Not kept as events (one per block), but each shows the run is still going.
    run.OnReadProgress = [this](CommandRun*, int64_t, TTime, bool) { ++notices; };
    run.OnTerminate = [this](CommandRun*, const RunResult& result) {
        terminated = true;
        this->result = result;
    };
}

void RunRecorder::attachAll(CommandRun& run)
{
    attach(run);
    run.OnChipDetected = [this](CommandRun*, const std::string& name, uint32_t kb) {
        events.push_back("ChipDetected " + name + " " + std::to_string(kb));
    };
    run.OnVerifyEnd = [this](CommandRun*, uint32_t address, TTime, bool t) {
        events.push_back(std::string("VerifyEnd ") + flag(t) + " " + hex8(address));
    };
    run.OnReadEnd = [this](CommandRun*, uint32_t address, const std::string& data, TTime, bool t) {
        readData = data;
        events.push_back(std::string("ReadEnd ") + flag(t) + " " + hex8(address) + " " + std::to_string(data.size()));
    };
}

bool RunRecorder::runToEnd(EventLoop& loop, CommandRun& run, std::chrono::milliseconds quietLimit)
{
    run.Start();
    for (;;) {
        const size_t seen = notices + events.size();
        if (!loop.runUntil([&] { return terminated || notices + events.size() != seen; }, quietLimit))
            return false;
        if (terminated)
            return true;
    }
}

std::shared_ptr<CommandRun> makeSerialRun(MainThread& loop, const std::string& port, TBootCmd command,
                                         const std::string& baud)
{
    auto run = CommandRun::Create(loop);
    LinkSettings link;
    link.port = port;
    link.baud = baud;
    run->SetLinkFactory(makeLinkFactory(link));
    run->SetCurrentCMD(command);
    return run;
}
