#pragma once
#include "LinkResult.h"
#include "StopFlag.h"

#include <functional>
#include <memory>
#include <string>

// What a board control came to. A link that cannot do a control says so as a
// value; it never throws and never pretends.
struct ControlResult {
    enum class Outcome { Done, NotSupported, Failed };
    Outcome outcome = Outcome::Done;
    std::string text; // why, when not done

    static ControlResult done() { return {}; }
    static ControlResult notSupported(std::string why) { return {Outcome::NotSupported, std::move(why)}; }
    static ControlResult failed(std::string why) { return {Outcome::Failed, std::move(why)}; }
    bool ok() const { return outcome == Outcome::Done; }
};

struct LinkCapabilities {
    // Replies arrive in whole datagrams (a bridge module packs each target reply
    // into one) rather than as a byte stream.
    bool datagrams = false;
    bool boardLines = false; // BOOT0 and reset
    bool display = false;    // a progress bar and a title on the module
    // A serial port of this computer (not one served over the network): one that is
    // missing or busy is shown by its number (LinkError.h).
    bool serialDevice = false;
    // The bit rate can change once open (a serial port, an RFC 2217 server); a raw TCP
    // server's or a module's UART keeps its own.
    bool settableRate = false;
};

// Every way the command run reaches a target: a serial port, a bridge module, ...
// The run never knows which. Operations never throw; data operations leave their
// outcome in lastResult.
class BoardLink {
public:
    virtual ~BoardLink() = default;

    // False when the link cannot be opened; lastResult says why.
    virtual bool open() = 0;
    virtual void close() = 0;
    // What the user named: the port, or the module's address.
    virtual std::string name() const = 0;
    virtual LinkCapabilities capabilities() const = 0;
    // The bit rate of the target's UART as far as this side knows, for how long bytes take.
    virtual unsigned lineBitRate() const = 0;
    // Another bit rate on the open link, 8E1 as before; false (lastResult says why) where
    // it cannot be set.
    virtual bool setLineBitRate(unsigned /*baud*/) { return false; }

    virtual void sendString(const std::string& bytes) = 0;
    // Bytes already waiting, or whatever arrives within ms; empty with an error on time-out.
    virtual std::string recvPacket(int ms) = 0;
    virtual bool canRead(int ms) = 0;
    // Drops whatever input is waiting, without waiting; the number of bytes dropped.
    virtual size_t discardInput() = 0;
    // How the last open, send or receive ended (a receive that times out: TimedOut).
    virtual const LinkResult& lastResult() const = 0;
    // Why the link opened without the low latency it asked for (a USB serial adapter then
    // holds each reply back for its latency timer); empty when it has it or needs none.
    virtual std::string lowLatencyMissing() const { return {}; }

    // Board controls; a link without them answers NotSupported.
    virtual ControlResult setBoot0(bool high);
    // Holds the target in reset for a moment, then lets it start and waits until a
    // bootloader it starts can listen.
    virtual ControlResult pulseReset();
    virtual ControlResult showProgress(int percent);
    virtual ControlResult showTitle(const std::string& title);

    // A stop request cuts the link's own pauses short.
    void setStopFlag(StopFlag* stop) { FStop = stop; }

protected:
    // Pauses up to ms; false when a stop request cut it short.
    bool pause(int ms);

private:
    StopFlag* FStop = nullptr;
};

using LinkFactory = std::function<std::unique_ptr<BoardLink>()>;
