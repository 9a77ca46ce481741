#include "CrcUnit.h"

uint32_t crcUnitResult(std::string_view bytes, uint32_t polynomial, uint32_t initial)
{
    uint32_t crc = initial;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        uint32_t word = 0;
        for (size_t k = 4; k-- > 0;)
            word = word << 8 | static_cast<uint8_t>(bytes[i + k]);
        // The unit's data register: the word enters whole, then 32 shifts.
        crc ^= word;
        for (int bit = 0; bit < 32; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ polynomial : crc << 1;
    }
    return crc;
}
