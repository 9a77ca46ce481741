#include "BoardLines.h"

#include "StdoutLine.h"

#include <csignal>

void driveBoardLine(BoardWiring& board, Wire& wire, std::deque<Wire::Byte>& outgoing, ModemLine line, bool asserted)
{
    const auto now = Wire::Clock::now();
    switch (board.setLine(line, asserted)) {
    case BoardWiring::Effect::HeldInReset:
        wire.reset(false, now);
        outgoing.clear();
        printLine("BOARD reset");
        break;
    case BoardWiring::Effect::Started:
        wire.reset(board.boot0(), now);
        outgoing.clear();
        printLine(board.boot0() ? "BOARD bootloader" : "BOARD application");
        break;
    case BoardWiring::Effect::None:
        break;
    }
}

bool takeSignal(SignalWatch& signals, Wire& wire, std::deque<Wire::Byte>& outgoing)
{
    const auto sig = signals.take();
    if (sig != SIGUSR1)
        return !sig;
    wire.reset(true, Wire::Clock::now());
    outgoing.clear();
    printLine("RESET");
    return true;
}
