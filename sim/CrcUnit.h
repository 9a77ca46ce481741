#pragma once
#include <cstdint>
#include <string_view>

// What the chip's CRC unit holds after being reset and fed these bytes as the core
// reads them from memory: little-endian 32-bit words, each shifted in whole, most
// significant bit first (polynomial 0x04C11DB7, initial value 0xFFFFFFFF, no final
// inversion). bytes.size() is a multiple of 4.
uint32_t crcUnitResult(std::string_view bytes);
