#pragma once
#include "DeviceTable.h"

#include <cstdint>
#include <string>
#include <variant>

// The flasher (flasher.c) made ready for one chip: its parameter block filled in, to be
// written at address with WRITE MEMORY and started with GO at that same address.
struct FlasherLoad {
    uint32_t address = 0;
    std::string bytes;      // whole words
    uint32_t footprint = 0; // RAM it uses from address on: image, buffers, stack
    uint32_t slotCount = 0; // ordered frames the host may have in the chip at once
    uint32_t frameBytes = 0; // the largest payload, and the largest decoded block
};

// What a flasher on the chip needs from the run.
struct FlasherSetting {
    uint32_t lineBaud = 115200;  // the rate the bootloader synchronised at
    uint32_t silenceMs = 4000;   // the chip resets itself after this long without a frame
};

// The load, or why this chip's flash stays with the ROM bootloader.
std::variant<FlasherLoad, std::string> flasherFor(const Devices::DeviceInfo& chip, const FlasherSetting& setting);
