#pragma once
#include <cstddef>
#include <cstdint>

// The ROM bootloader's command codes.
enum class Opcode : uint8_t {
    Get = 0x00,
    GetVersion = 0x01,
    GetId = 0x02,
    ReadMemory = 0x11,
    Go = 0x21,
    WriteMemory = 0x31,
    Erase = 0x43,
    ExtendedErase = 0x44,
    WriteProtect = 0x63,
    WriteUnprotect = 0x73,
    ReadoutProtect = 0x82,
    ReadoutUnprotect = 0x92,
    GetChecksum = 0xA1, // the chip's CRC of a memory range
};

constexpr unsigned char byteOf(Opcode code) { return static_cast<unsigned char>(code); }

// The most bytes one WRITE MEMORY takes.
constexpr size_t LargestWrite = 256;

// Where the main flash of every STM32 starts, and where a raw image goes and GO jumps
// unless told otherwise.
constexpr uint32_t FlashStart = 0x08000000;

namespace BootByte {
constexpr unsigned char Sync = 0x7F;
constexpr unsigned char Ack = 0x79;
constexpr unsigned char Nack = 0x1F;
}
