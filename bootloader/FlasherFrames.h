#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The frames the host and the flasher (chipcode/flasher.c) exchange once GO has started
// it, every field little-endian, each ending in chipCrcOfStream over its bytes before:
//   frame, host to chip: 0xA5, kind, sequence (16), address (32), payload length (16),
//                        decoded length (16), extra (32), payload, check
//   answer, 16 bytes:    0x5A, kind, sequence (16), status, free slots, next sequence
//                        expected (16; after a flash error the controller's error
//                        flags), value (32), check
namespace FlasherFrames {

enum class Kind : uint8_t {
    Erase = 'E',      // ordered: the unit at address; extra: its number for the controller
    Data = 'D',       // ordered: program the payload at address
    Compressed = 'Z', // ordered: the same, the payload an LZ4 block; extra: how far back into flash it may reach
    Crc = 'C',        // the CRC of extra bytes from address, continuing from the payload's word
    Query = 'Q',      // how far the ordered frames have got
    Rate = 'B',       // switch the line to the rate extra, answered at the old rate
    RateHolds = 'K',  // sent at the new rate: it holds
    Reset = 'R',      // answer, then reset the chip into its bootloader
    Done = 'A',       // answer: an ordered frame done, or why not
};

enum class Status : uint8_t {
    Ok = 0,
    Duplicate = 1,  // that frame was taken before and is not done again
    Early = 2,      // a frame before it is missing; value: the sequence expected
    FlashError = 3, // the controller reported an error or the flash read back otherwise; value: where
    BadFrame = 4,
    NoRoom = 5,     // more frames than slots; value: the sequence expected
    Refused = 6,    // a rate the chip's divider cannot make, or a confirmation that came too late
};

constexpr size_t headerLength = 16;
constexpr size_t checkLength = 4;
constexpr size_t answerLength = 16;

struct Frame {
    Kind kind = Kind::Query;
    uint16_t sequence = 0;
    uint32_t address = 0;
    uint16_t decodedLength = 0;
    uint32_t extra = 0;
    std::string payload;
};
std::string encode(const Frame& frame);

struct Answer {
    Kind kind = Kind::Done;
    uint16_t sequence = 0;
    Status status = Status::Ok;
    uint8_t freeSlots = 0;
    uint16_t expected = 0;
    uint32_t value = 0;
};
// What 16 bytes say, or nothing when they are no whole answer with a good check.
std::optional<Answer> readAnswer(std::string_view bytes);

} // namespace FlasherFrames
