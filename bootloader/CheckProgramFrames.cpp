#include "CheckProgramFrames.h"

#include "ChipCrc.h"

#include <span>

namespace CheckProgramFrames {

namespace {

constexpr uint8_t requestMark = 0xA5;
constexpr uint8_t answerMark = 0x5A;

void appendWord(std::string& frame, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        frame += static_cast<char>(value >> (8 * i));
}

uint32_t wordAt(std::string_view bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    return value;
}

uint32_t checkOf(std::string_view words)
{
    return chipCrc32(std::span(reinterpret_cast<const uint8_t*>(words.data()), words.size()));
}

} // namespace

std::string request(Kind kind, uint8_t sequence, uint32_t address, uint32_t length, uint32_t initialCrc)
{
    std::string frame{static_cast<char>(requestMark), static_cast<char>(requestLength), static_cast<char>(kind),
                      static_cast<char>(sequence)};
    appendWord(frame, address);
    appendWord(frame, length);
    appendWord(frame, initialCrc);
    appendWord(frame, checkOf(frame));
    return frame;
}

std::string headerFault(std::string_view bytes)
{
    if (bytes.empty() || uint8_t(bytes[0]) != answerMark)
        return "it does not begin as an answer";
    if (bytes.size() > 1 && uint8_t(bytes[1]) != answerLength)
        return "its length says " + std::to_string(uint8_t(bytes[1]));
    return {};
}

AnswerRead readAnswer(std::string_view bytes)
{
    if (const std::string fault = headerFault(bytes); !fault.empty())
        return {std::nullopt, fault};
    if (bytes.size() != answerLength)
        return {std::nullopt, std::to_string(bytes.size()) + " of its " + std::to_string(answerLength) + " bytes came"};
    if (checkOf(bytes.substr(0, answerLength - 4)) != wordAt(bytes, answerLength - 4))
        return {std::nullopt, "its check is wrong"};
    const auto kind = static_cast<Kind>(bytes[2]);
    if (kind != Kind::Crc && kind != Kind::Reset)
        return {std::nullopt, "it answers a request of an unknown kind"};
    return {Answer{kind, uint8_t(bytes[3]), wordAt(bytes, 4), wordAt(bytes, 8)}, {}};
}

} // namespace CheckProgramFrames
