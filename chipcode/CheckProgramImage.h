#pragma once
#include <cstdint>
#include <span>

// The check program's machine code (chipcode/check-program.s), assembled when the
// programs are built. The layout of its parameter block is CheckProgramParameters'.
std::span<const uint8_t> checkProgramImage();
