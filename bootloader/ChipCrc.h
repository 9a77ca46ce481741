#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The CRC-32 an STM32's CRC unit computes by default: polynomial 0x04C11DB7, initial
// value 0xFFFFFFFF, no reflection, no final inversion, fed 32-bit words that memory
// holds little-endian. bytes.size() must be a multiple of 4.
inline constexpr uint32_t chipCrcPolynomial = 0x04C11DB7u;
inline constexpr uint32_t chipCrcInitial = 0xFFFFFFFFu;
uint32_t chipCrc32(std::span<const uint8_t> bytes);
// The same polynomial and start over bytes in their order, each most significant bit
// first: the check of the flasher's frames.
uint32_t chipCrcOfStream(std::span<const uint8_t> bytes);

// A way to learn the CRC-32 that the chip computes over its own memory, so that flash
// can be compared with an image without reading it back.
class ChipCrcWay {
public:
    virtual ~ChipCrcWay() = default;
    // For the log: which way the run verified with.
    virtual std::string_view name() const = 0;
    // The CRC of [address, address + length); length is a multiple of 4. Empty when the
    // chip gave none: the run has failed and its error says why.
    virtual std::optional<uint32_t> crcOf(uint32_t address, uint32_t length) = 0;
    // The run asks nothing more; the chip must be back in its bootloader, synchronised,
    // when this returns true. False: the run has failed and its error says why.
    virtual bool finish() = 0;
    // What the way costs besides its answers (loading, starting, handing the chip back),
    // so that a run can tell when reading back is sooner.
    virtual int overheadMs() const { return 0; }
    // Whether a CRC that did not come may be the way's own failure (code the run loads,
    // which an unusual chip may not suit) rather than the chip's or the line's: the run
    // then goes on without the CRC where the chip is back in its bootloader.
    virtual bool fallible() const { return false; }
    // Whether the chip refused the way's command itself, as a read-protected chip refuses
    // reading (before anything was written, that is what it says).
    virtual bool commandRefused() const { return false; }
};
