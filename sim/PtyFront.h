#pragma once
#include "SignalWatch.h"
#include "UniqueFd.h"
#include "Wire.h"

#include <deque>
#include <string>

// The target on a pseudo-terminal: a client opens the slave path as its
// serial port. The slave stays open here too, so a client closing and
// reopening the port does not hang up the master.
class PtyFront {
public:
    explicit PtyFront(Wire& wire);

    const std::string& slavePath() const { return FSlavePath; }
    // Prints "PTY <path>" and serves until SIGINT or SIGTERM. SIGUSR1 resets
    // the target into its bootloader (a pseudo-terminal has no reset line).
    void run(SignalWatch& signals);

private:
    void openSlave();
    void readMaster(bool hungUp);
    void writeDue();

    Wire& FWire;
    UniqueFd FMaster;
    UniqueFd FSlave;
    std::string FSlavePath;
    std::deque<Wire::Byte> FOutgoing;
    bool FMasterFull = false; // the client is not reading: wait until it can take more
};
