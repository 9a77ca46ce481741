#include "FlasherFrames.h"

#include "ChipCrc.h"
#include "LittleEndian.h"

#include <span>

namespace FlasherFrames {

namespace {

constexpr uint8_t frameMark = 0xA5;
constexpr uint8_t answerMark = 0x5A;

void append16(std::string& bytes, uint16_t value)
{
    bytes += static_cast<char>(value);
    bytes += static_cast<char>(value >> 8);
}

uint32_t checkOf(std::string_view bytes)
{
    return chipCrcOfStream(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

uint16_t read16(std::string_view bytes, size_t at)
{
    return static_cast<uint16_t>(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

} // namespace

std::string encode(const Frame& frame)
{
    std::string bytes{static_cast<char>(frameMark), static_cast<char>(frame.kind)};
    append16(bytes, frame.sequence);
    bytes += littleEndianBytes(frame.address);
    append16(bytes, static_cast<uint16_t>(frame.payload.size()));
    append16(bytes, frame.decodedLength);
    bytes += littleEndianBytes(frame.extra);
    bytes += frame.payload;
    bytes += littleEndianBytes(checkOf(bytes));
    return bytes;
}

std::optional<Answer> readAnswer(std::string_view bytes)
{
    if (bytes.size() != answerLength || uint8_t(bytes[0]) != answerMark)
        return std::nullopt;
    if (checkOf(bytes.substr(0, answerLength - checkLength)) != littleEndian32(bytes.data() + 12))
        return std::nullopt;
    Answer answer;
    answer.kind = static_cast<Kind>(bytes[1]);
    answer.sequence = read16(bytes, 2);
    answer.status = static_cast<Status>(bytes[4]);
    answer.freeSlots = static_cast<uint8_t>(bytes[5]);
    answer.expected = read16(bytes, 6);
    answer.value = littleEndian32(bytes.data() + 8);
    return answer;
}

} // namespace FlasherFrames
