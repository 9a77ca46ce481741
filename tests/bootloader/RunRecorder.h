#pragma once
#include "CommandRun.h"
#include "EventLoop.h"

#include <string>
#include <vector>

// The operation's name as the tests print it ("ReadoutProtect").
std::string operationName(RunOperation operation);

// A command run on a serial port, not started yet.
std::shared_ptr<CommandRun> makeSerialRun(MainThread& loop, const std::string& port, RunOperation command,
                                         const std::string& baud = "115200");

// Records every event of a run as a short text, in order, and waits for its end.
struct RunRecorder {
    std::vector<std::string> events;
    bool terminated = false;
    RunResult result; // delivered with the end
    bool lastTimeout = false;
    std::string reason; // the run's error text as its last step on the link gave it
    DayCount lastEraseTime = -1;

    void attach(CommandRun& run);
    // Also the chip-aware steps: "chipIdentified <name> <KB>", "verified ok|failed 0x<address>"
    // (" crc" after it when the chip's CRC verified), "crcDiffered 0x<address> <length>[ sector N]",
    // "readEnded ok|failed 0x<address> <bytes>" (the bytes in readData).
    void attachAll(CommandRun& run);
    bool recordAll = false;
    const CommandRun* attachedTo = nullptr; // a run heard once, however often attached
    std::string readData;
    // Every event delivered so far, also the progress ones not kept in events.
    size_t notices = 0;
    // Starts the run and pumps the loop until its termination notification. A run that
    // keeps going may take as long as it needs (a loaded machine slows every step); one
    // that delivers no event for quietLimit has stalled: false.
    bool runToEnd(EventLoop& loop, CommandRun& run, std::chrono::milliseconds quietLimit = std::chrono::seconds(20));
};
