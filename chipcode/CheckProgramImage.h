#pragma once
#include <cstdint>
#include <span>

// The check program's machine code (chipcode/check-program.s), assembled when the
// programs are built; checkProgramFor (CheckProgram.h) fills its parameter block for a chip.
std::span<const uint8_t> checkProgramImage();
