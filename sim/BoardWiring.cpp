#include "BoardWiring.h"

BoardWiring::BoardWiring(const BootLineWiring& wiring) : FWiring(wiring)
{
    // Whatever line levels keep the board running are where it starts.
    for (const auto& use : {FWiring.boot0, FWiring.reset})
        if (use)
            (use->line == ModemLine::Rts ? FRts : FDtr) = use->assertedFor(false);
}

bool BoardWiring::signalOf(const std::optional<LineUse>& use, bool current) const
{
    if (!use)
        return current;
    const bool asserted = use->line == ModemLine::Rts ? FRts : FDtr;
    return asserted == use->assertedFor(true);
}

BoardWiring::Effect BoardWiring::setLine(ModemLine line, bool asserted)
{
    (line == ModemLine::Rts ? FRts : FDtr) = asserted;
    FBoot0 = signalOf(FWiring.boot0, FBoot0);
    const bool held = signalOf(FWiring.reset, FHeld);
    if (held == FHeld)
        return Effect::None;
    FHeld = held;
    return held ? Effect::HeldInReset : Effect::Started;
}
