#pragma once
#include <cstdint>
#include <string_view>

// What the chip's CRC unit holds after being set to this polynomial and initial value
// (its reset values by default) and fed these bytes as the core reads them from memory:
// little-endian 32-bit words, each shifted in whole, most significant bit first, no
// final inversion. bytes.size() is a multiple of 4.
uint32_t crcUnitResult(std::string_view bytes, uint32_t polynomial = 0x04C11DB7, uint32_t initial = 0xFFFFFFFF);
