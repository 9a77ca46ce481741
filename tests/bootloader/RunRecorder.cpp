#include "RunRecorder.h"

namespace {
const char* flag(bool timeout) { return timeout ? "timeout" : "ok"; }
}

void RunRecorder::attach(TMyThread& run)
{
    run.OnConnecting = [this](TMyThread*) { events.push_back("Connecting"); };
    run.OnConnected = [this](TMyThread*) { events.push_back("Connected"); };
    run.OnComPortStatus = [this](TMyThread*, const std::string&, TBootCmd, int32_t e, const std::string&) {
        events.push_back("ComPortStatus " + std::to_string(e));
    };
    run.OnConnectTimeout = [this](TMyThread*, TBootCmd, const std::string&, bool t) {
        events.push_back(std::string("ConnectTimeout ") + flag(t));
    };
    run.OnDisconnected = [this](TMyThread*, TBootCmd, const std::string&, bool t) {
        lastTimeout = t;
        events.push_back(std::string("Disconnected ") + flag(t));
    };
    run.OnGetCmd = [this](TMyThread*, const std::string& res, const std::string& erase, bool t) {
        events.push_back(std::string("GetCmd ") + flag(t) + " " + erase + " " + res);
    };
    run.OnGetVerCmd = [this](TMyThread*, const std::string& res, bool t) {
        events.push_back(std::string("GetVerCmd ") + flag(t) + " " + res);
    };
    run.OnGetIdCmd = [this](TMyThread*, const std::string& res, const std::string& id, bool t) {
        events.push_back(std::string("GetIdCmd ") + flag(t) + " " + id + " " + res);
    };
    run.OnEraseStart = [this](TMyThread*, bool t) { events.push_back(std::string("EraseStart ") + flag(t)); };
    run.OnEraseTimeEnd = [this](TMyThread*, TTime time, bool t) {
        lastEraseTime = time;
        events.push_back(std::string("EraseTimeEnd ") + flag(t));
    };
    run.OnGoJumpEnd = [this](TMyThread*, bool t) { events.push_back(std::string("GoJumpEnd ") + flag(t)); };
    run.OnWriteStart = [this](TMyThread*, const std::string& id, bool t) {
        events.push_back(std::string("WriteStart ") + flag(t) + " " + id);
    };
    run.OnWriteProgressCmd = [this](TMyThread*, int64_t progress, TTime, bool t) {
        events.push_back(std::string("WriteProgress ") + flag(t) + " " + std::to_string(progress));
    };
    run.OnWriteEnd = [this](TMyThread*, TTime, bool t) { events.push_back(std::string("WriteEnd ") + flag(t)); };
    run.OnFileError = [this](TMyThread*, const std::string& reason) { events.push_back("FileError " + reason); };
    run.OnTerminate = [this](TMyThread*) { terminated = true; };
}

bool RunRecorder::runToEnd(EventLoop& loop, TMyThread& run, std::chrono::milliseconds limit)
{
    run.Start();
    return loop.runUntil([this] { return terminated; }, limit);
}
