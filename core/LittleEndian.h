#pragma once
#include <cstdint>
#include <string>

// 32-bit words as Cortex-M cores keep them in memory: least significant byte first.
template <class Byte>
constexpr uint32_t littleEndian32(const Byte* bytes)
{
    return uint32_t(uint8_t(bytes[0])) | uint32_t(uint8_t(bytes[1])) << 8 | uint32_t(uint8_t(bytes[2])) << 16 |
           uint32_t(uint8_t(bytes[3])) << 24;
}

inline std::string littleEndianBytes(uint32_t word)
{
    return {char(word), char(word >> 8), char(word >> 16), char(word >> 24)};
}

template <class Byte>
constexpr void putLittleEndian32(Byte* bytes, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<Byte>(word >> (8 * i));
}
