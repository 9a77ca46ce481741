#pragma once
#include "BoardLink.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A link whose far end is a function of the frames sent, so that attempt counts and
// reply shapes can be set exactly. Receives return at once. Its capabilities are the
// test's: a plain serial port by default.
struct ScriptedWire {
    std::mutex lock;
    std::vector<std::string> sent;
    std::deque<std::string> replies;  // one entry per recvPacket; an empty one is a receive that times out
    int receives = 0;
    int connects = 0;
    LinkResult::Kind openError = LinkResult::Kind::Ok;    // what open reports; Ok: it opens
    LinkResult::Kind receiveError = LinkResult::Kind::Ok; // what every receive reports from now on; Ok: none
    size_t discarded = 0;             // bytes the run dropped unread as stale
    std::function<void(ScriptedWire&, const std::string&)> onSend; // queues replies

    LinkCapabilities capabilities{.serialDevice = true};
    unsigned bitRate = 115200;
    // Board controls in the order made, each with the number of frames sent before it:
    // "boot0 high@3", "reset@3", "progress 50@9", "title T@0".
    std::vector<std::string> controls;
    std::optional<ControlResult> controlAnswer; // unset: done where capable, else not supported
    std::string lowLatencyMissing; // why the link opened without low latency; empty: it has it
};

class ScriptedLink : public BoardLink {
public:
    explicit ScriptedLink(std::shared_ptr<ScriptedWire> wire) : FWire(std::move(wire)) {}

    bool open() override
    {
        std::lock_guard g(FWire->lock);
        ++FWire->connects;
        FResult = result(FWire->openError);
        return FResult.ok();
    }
    void close() override {}
    std::string name() const override { return "/dev/ttyFAKE"; }
    LinkCapabilities capabilities() const override { return FWire->capabilities; }
    unsigned lineBitRate() const override { return FWire->bitRate; }
    void sendString(const std::string& bytes) override
    {
        std::lock_guard g(FWire->lock);
        FWire->sent.push_back(bytes);
        if (FWire->onSend)
            FWire->onSend(*FWire, bytes);
        FResult = LinkResult::success();
    }
    std::string recvPacket(int) override
    {
        std::lock_guard g(FWire->lock);
        ++FWire->receives;
        std::string reply;
        if (!FWire->replies.empty()) {
            reply = FWire->replies.front();
            FWire->replies.pop_front();
        }
        FResult = result(reply.empty() ? LinkResult::Kind::TimedOut : LinkResult::Kind::Ok);
        if (FWire->receiveError != LinkResult::Kind::Ok) {
            FResult = result(FWire->receiveError);
            return {};
        }
        return reply;
    }
    bool canRead(int) override
    {
        std::lock_guard g(FWire->lock);
        return !FWire->replies.empty() && !FWire->replies.front().empty();
    }
    size_t discardInput() override
    {
        std::lock_guard g(FWire->lock);
        size_t dropped = 0;
        while (!FWire->replies.empty() && !FWire->replies.front().empty()) {
            dropped += FWire->replies.front().size();
            FWire->replies.pop_front();
        }
        FWire->discarded += dropped;
        return dropped;
    }
    const LinkResult& lastResult() const override { return FResult; }
    std::string lowLatencyMissing() const override
    {
        std::lock_guard g(FWire->lock);
        return FWire->lowLatencyMissing;
    }

    ControlResult setBoot0(bool high) override
    {
        return control(FWire->capabilities.boardLines, high ? "boot0 high" : "boot0 low");
    }
    ControlResult pulseReset() override { return control(FWire->capabilities.boardLines, "reset"); }
    ControlResult showProgress(int percent) override
    {
        return control(FWire->capabilities.display, "progress " + std::to_string(percent));
    }
    ControlResult showTitle(const std::string& title) override
    {
        return control(FWire->capabilities.display, "title " + title);
    }

private:
    static LinkResult result(LinkResult::Kind kind)
    {
        return kind == LinkResult::Kind::Ok ? LinkResult::success() : LinkResult::failure(kind, "scripted error");
    }
    ControlResult control(bool capable, const std::string& what)
    {
        std::lock_guard g(FWire->lock);
        if (!capable)
            return ControlResult::notSupported("no such control on this link");
        FWire->controls.push_back(what + "@" + std::to_string(FWire->sent.size()));
        return FWire->controlAnswer.value_or(ControlResult::done());
    }

    std::shared_ptr<ScriptedWire> FWire;
    LinkResult FResult;
};
