#pragma once
#include "SerialLink.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A serial link whose far end is a function of the frames sent, so that attempt
// counts and reply shapes can be set exactly. Receives return at once.
struct ScriptedWire {
    std::mutex lock;
    std::vector<std::string> sent;
    std::deque<std::string> replies;  // one entry per RecvPacket; an empty one is a receive that times out
    int receives = 0;
    int connects = 0;
    int configuredBaud = 0;
    int openError = 0;                // error Connect reports, 0 = opens
    int receiveError = 0;             // error every receive reports from now on, 0 = none
    std::function<void(ScriptedWire&, const std::string&)> onSend; // queues replies
};

class ScriptedLink : public SerialLink {
public:
    explicit ScriptedLink(std::shared_ptr<ScriptedWire> wire) : FWire(std::move(wire)) {}

    void SetDeadlockTimeout(int) override {}
    void Connect(const std::string&) override
    {
        std::lock_guard g(FWire->lock);
        ++FWire->connects;
        FError = FWire->openError;
    }
    void Config(int baud, int, char, int, bool, bool) override
    {
        std::lock_guard g(FWire->lock);
        FWire->configuredBaud = baud;
    }
    void SendString(const std::string& bytes) override
    {
        std::lock_guard g(FWire->lock);
        FWire->sent.push_back(bytes);
        if (FWire->onSend)
            FWire->onSend(*FWire, bytes);
        FError = 0;
    }
    std::string RecvPacket(int) override
    {
        std::lock_guard g(FWire->lock);
        ++FWire->receives;
        std::string reply;
        if (!FWire->replies.empty()) {
            reply = FWire->replies.front();
            FWire->replies.pop_front();
        }
        FError = reply.empty() ? 9997 : 0;
        if (FWire->receiveError) {
            FError = FWire->receiveError;
            return {};
        }
        return reply;
    }
    bool CanRead(int) override
    {
        std::lock_guard g(FWire->lock);
        return !FWire->replies.empty() && !FWire->replies.front().empty();
    }
    void CloseSocket() override {}
    int LastError() const override { return FError; }
    std::string LastErrorDesc() const override { return FError ? "scripted error" : ""; }

private:
    std::shared_ptr<ScriptedWire> FWire;
    int FError = 0;
};
