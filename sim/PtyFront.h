#pragma once
#include "BoardWiring.h"
#include "DatagramSocket.h"
#include "SignalWatch.h"
#include "UniqueFd.h"
#include "Wire.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>

// The target on a pseudo-terminal: a client opens the slave path as its
// serial port. The slave stays open here too, so a client closing and
// reopening the port does not hang up the master.
//
// A pseudo-terminal has no modem lines. With a board wiring, a datagram channel on
// 127.0.0.1 stands in for them: "RTS 1" or "DTR 0" sets a line and is answered
// "OK" once the board has acted on it.
class PtyFront {
public:
    // autoBaud: the wire hears the rate the client set on the pseudo-terminal.
    PtyFront(Wire& wire, const std::optional<BootLineWiring>& boardWiring, bool autoBaud = false);

    const std::string& slavePath() const { return FSlavePath; }
    // Prints "PTY <path>" (then "LINES 127.0.0.1:<port>" with a board wiring) and
    // serves until SIGINT or SIGTERM. SIGUSR1 resets the target into its bootloader.
    // With a wiring the target starts in its application, and each change of its
    // state is printed: "BOARD reset", "BOARD bootloader", "BOARD application".
    void run(SignalWatch& signals);

private:
    void openSlave();
    void readMaster(bool hungUp);
    void writeDue();
    void readLines();

    Wire& FWire;
    bool FAutoBaud;
    UniqueFd FMaster;
    UniqueFd FSlave;
    std::string FSlavePath;
    std::deque<Wire::Byte> FOutgoing;
    bool FMasterFull = false; // the client is not reading: wait until it can take more
    std::optional<BoardWiring> FBoard;
    std::unique_ptr<DatagramSocket> FLines;
};
