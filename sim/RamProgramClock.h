#pragma once
#include <cstdint>

// The simulated chip's clocks while a program in RAM runs: a modest core clock, one
// instruction a cycle, and the USART's peripheral clock, whose divider at the line's
// rate is what the bootloader's auto-baud leaves in its baud rate register.
namespace RamProgramClock {
inline constexpr uint64_t coreHz = 8'000'000;
inline constexpr uint64_t peripheralHz = 8'000'000;
} // namespace RamProgramClock
