#include "ChipCrc.h"

#include "LittleEndian.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> makeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x80000000u) ? (c << 1) ^ chipCrcPolynomial : c << 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> crcTable = makeTable();

} // namespace

uint32_t chipCrc32(std::span<const uint8_t> bytes)
{
    uint32_t crc = chipCrcInitial;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        const uint32_t word = littleEndian32(bytes.data() + i);
        // The unit takes the word as the core reads it, most significant byte first.
        for (int shift = 24; shift >= 0; shift -= 8)
            crc = (crc << 8) ^ crcTable[((crc >> 24) ^ (word >> shift)) & 0xFF];
    }
    return crc;
}

uint32_t chipCrcOfStream(std::span<const uint8_t> bytes)
{
    uint32_t crc = chipCrcInitial;
    for (const uint8_t byte : bytes)
        crc = (crc << 8) ^ crcTable[((crc >> 24) ^ byte) & 0xFF];
    return crc;
}
