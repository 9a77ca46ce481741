#pragma once
// The check program's frames as the chip's side sees them, written apart from the
// engine's code (bootloader/CheckProgramFrames) so that a test's far end does not share
// a mistake with the client it checks.
#include <cstdint>
#include <string>

namespace CheckProgramWire {

inline uint32_t wordAt(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    return value;
}

inline void appendWord(std::string& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(value >> (8 * i));
}

// The chip's CRC over whole little-endian words, continuing from crc, bit by bit.
inline uint32_t crcFrom(uint32_t crc, const std::string& bytes)
{
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        crc ^= wordAt(bytes, i);
        for (int bit = 0; bit < 32; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

inline std::string request(char kind, uint8_t sequence, uint32_t address = 0, uint32_t length = 0,
                           uint32_t initialCrc = 0xFFFFFFFF)
{
    std::string frame{'\xA5', 20, kind, static_cast<char>(sequence)};
    appendWord(frame, address);
    appendWord(frame, length);
    appendWord(frame, initialCrc);
    appendWord(frame, crcFrom(0xFFFFFFFF, frame));
    return frame;
}

inline std::string answer(char kind, uint8_t sequence, uint32_t address, uint32_t value)
{
    std::string frame{'\x5A', 16, kind, static_cast<char>(sequence)};
    appendWord(frame, address);
    appendWord(frame, value);
    appendWord(frame, crcFrom(0xFFFFFFFF, frame));
    return frame;
}

// Whether bytes are a whole request with a good check.
inline bool isRequest(const std::string& bytes)
{
    return bytes.size() == 20 && uint8_t(bytes[0]) == 0xA5 && bytes[1] == 20 &&
           crcFrom(0xFFFFFFFF, bytes.substr(0, 16)) == wordAt(bytes, 16);
}

} // namespace CheckProgramWire
