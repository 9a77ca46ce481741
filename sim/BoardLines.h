#pragma once
#include "BoardWiring.h"
#include "Wire.h"

#include <deque>

// Applies one modem line change to the board: a chip put in reset stops and what
// it was sending is gone; a chip released starts, in its bootloader when BOOT0 is
// high. Prints "BOARD reset", "BOARD bootloader" or "BOARD application".
void driveBoardLine(BoardWiring& board, Wire& wire, std::deque<Wire::Byte>& outgoing, ModemLine line, bool asserted);
