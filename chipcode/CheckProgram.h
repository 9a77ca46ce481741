#pragma once
#include "DeviceTable.h"

#include <cstdint>
#include <optional>
#include <string>

// The check program (check-program.s) made ready for one chip: its parameter block
// filled in, to be written at address with WRITE MEMORY and started with GO at that
// same address (the block begins with the stack pointer and entry GO takes).
struct CheckProgramLoad {
    uint32_t address = 0;
    std::string bytes;      // whole words
    uint32_t footprint = 0; // RAM it uses from address on: image, buffers, table, stack
};

// Nothing when the chip's row leaves it no room above the bootloader's RAM.
std::optional<CheckProgramLoad> checkProgramFor(const Devices::DeviceInfo& chip);
