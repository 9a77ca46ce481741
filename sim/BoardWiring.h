#pragma once
#include "BootLineWiring.h"

// The board around the target: BOOT0 and NRST wired to a serial adapter's modem
// lines. The board starts powered with BOOT0 low and reset released (running its
// application); what changes is what the lines do from there.
class BoardWiring {
public:
    enum class Effect {
        None,
        HeldInReset, // NRST went low: the chip stops
        Started,     // NRST released: the chip starts, in its bootloader when BOOT0 is high
    };

    explicit BoardWiring(const BootLineWiring& wiring);

    Effect setLine(ModemLine line, bool asserted);
    bool boot0() const { return FBoot0; }

private:
    bool signalOf(const std::optional<LineUse>& use, bool current) const;

    BootLineWiring FWiring;
    bool FRts = false;
    bool FDtr = false;
    bool FBoot0 = false;
    bool FHeld = false;
};
