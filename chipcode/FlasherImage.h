#pragma once
#include <cstdint>
#include <span>

// The flasher's machine code (chipcode/flasher.c), built when the programs are built;
// flasherFor (Flasher.h) fills its parameter block for a chip.
std::span<const uint8_t> flasherImage();
