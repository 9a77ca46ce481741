#pragma once
#include "BoardLink.h"
#include "BootLineWiring.h"

// Waits of a board whose BOOT0 and reset hang on modem lines, in milliseconds.
struct BootLineTiming {
    // NRST needs microseconds; an adapter applies a line change within a USB frame
    // or two (a network server within its round trip), so the pulse must outlast those.
    int resetPulseMs = 50;
    // The ROM bootloader's start-up after reset (AN2606's start-up times are at most
    // tens of milliseconds) before it listens for 0x7F.
    int bootloaderStartMs = 100;
};

// A link that drives BOOT0 and reset through the modem lines of the port it
// speaks through, as its wiring says.
class ModemLineBoardLink : public BoardLink {
public:
    LinkCapabilities capabilities() const override { return {false, !FWiring.none(), false}; }
    ControlResult setBoot0(bool high) override;
    ControlResult pulseReset() override;

protected:
    ModemLineBoardLink(BootLineWiring wiring, BootLineTiming timing) : FWiring(wiring), FTiming(timing) {}
    const BootLineWiring& wiring() const { return FWiring; }
    // Sets one line of the port; Failed saying why when the port cannot.
    virtual ControlResult setModemLine(ModemLine line, bool asserted) = 0;

private:
    ControlResult drive(const std::optional<LineUse>& use, bool active);

    BootLineWiring FWiring;
    BootLineTiming FTiming;
};
