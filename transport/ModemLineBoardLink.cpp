#include "ModemLineBoardLink.h"

ControlResult ModemLineBoardLink::drive(const std::optional<LineUse>& use, bool active)
{
    if (!use)
        return ControlResult::notSupported("this port cannot drive BOOT0/reset: choose the boot lines wiring");
    return setModemLine(use->line, use->assertedFor(active));
}

ControlResult ModemLineBoardLink::setBoot0(bool high) { return drive(FWiring.boot0, high); }

ControlResult ModemLineBoardLink::pulseReset()
{
    ControlResult result = drive(FWiring.reset, true);
    if (!result.ok())
        return result;
    pause(FTiming.resetPulseMs);
    // Released even after a stop request: a board is never left held in reset.
    result = drive(FWiring.reset, false);
    if (result.ok())
        pause(FTiming.bootloaderStartMs);
    return result;
}
