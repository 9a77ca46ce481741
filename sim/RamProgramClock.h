#pragma once
#include <cstdint>

// The simulated chip's clocks while a program in RAM runs: the rate its instructions
// run at (the slowest bootloader's system clock, F1's 24 MHz from its HSI and PLL, one
// instruction a cycle), the core clock SysTick counts, and the USART's peripheral clock,
// whose divider at the line's rate is what the bootloader's auto-baud leaves in its baud
// rate register.
namespace RamProgramClock {
inline constexpr uint64_t instructionHz = 24'000'000;
inline constexpr uint64_t coreHz = 64'000'000;
inline constexpr uint64_t peripheralHz = 64'000'000;
} // namespace RamProgramClock
