#pragma once
#include "ChipCrc.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The frames the host and the check program (chipcode/check-program.s) exchange once
// GO has started it; every field little-endian, each frame ending in a CRC-32 of the
// chip's kind over its words before (its own check):
//   request, 20 bytes: 0xA5, 20, kind, sequence, address, length, initial CRC, check
//   answer, 16 bytes:  0x5A, 16, kind, sequence, address, value, check
namespace CheckProgramFrames {

enum class Kind : uint8_t {
    Crc = 'C',   // the CRC of length bytes from address, continuing from the initial CRC
    Reset = 'R', // answer, then reset the chip into its bootloader
};

constexpr size_t requestLength = 20;
constexpr size_t answerLength = 16;

std::string request(Kind kind, uint8_t sequence, uint32_t address = 0, uint32_t length = 0,
                    uint32_t initialCrc = chipCrcInitial);

struct Answer {
    Kind kind = Kind::Crc;
    uint8_t sequence = 0;
    uint32_t address = 0;
    uint32_t value = 0;
};

// What a whole answer's bytes say, or why they are no answer (a damaged one).
struct AnswerRead {
    std::optional<Answer> answer;
    std::string fault;
};
AnswerRead readAnswer(std::string_view bytes);
// Why an answer's first two bytes (or more) cannot begin one; empty when they can.
std::string headerFault(std::string_view bytes);

} // namespace CheckProgramFrames
