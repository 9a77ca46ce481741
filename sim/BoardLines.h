#pragma once
#include "BoardWiring.h"
#include "SignalWatch.h"
#include "Wire.h"

#include <deque>

// Applies one modem line change to the board: a chip put in reset stops and what
// it was sending is gone; a chip released starts, in its bootloader when BOOT0 is
// high. Prints "BOARD reset", "BOARD bootloader" or "BOARD application".
void driveBoardLine(BoardWiring& board, Wire& wire, std::deque<Wire::Byte>& outgoing, ModemLine line, bool asserted);

// Takes a pending signal of a serial front: SIGUSR1 resets the target into its
// bootloader (a pseudo-terminal has no reset line) and prints "RESET"; false once
// SIGINT or SIGTERM asks the front to end.
bool takeSignal(SignalWatch& signals, Wire& wire, std::deque<Wire::Byte>& outgoing);
