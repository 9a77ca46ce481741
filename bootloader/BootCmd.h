#pragma once
#include <cstdint>

// Command code of a command run, and the erase command a target offers.
enum TBootCmd : uint16_t {
    bcGet = 0x00,
    bcGetVersion = 0x01,
    bcGetId = 0x02,
    bcReadMemory = 0x11, // read memory back into a file
    bcGo = 0x21,
    bcWriteMemory = 0x31,
    bcErase = 0x43,
    bcExtendedErase = 0x44,
    bcWriteProtect = 0x63,     // the sectors set with setProtectSectors
    bcWriteUnprotect = 0x73,
    bcReadoutProtect = 0x82,
    bcReadoutUnprotect = 0x92, // erases the whole flash
    bcGetChecksum = 0xA1,      // the chip's CRC of a memory range: verify, re-flash of what changed
    bcNone = 0xFF,
    bcHardReset = 0x888,
    bcBoot0High = 0x890,
    bcBoot0Low = 0x891,
    bcReadOptionBytes = 0x8A0, // READ MEMORY of the chip's option byte area, decoded
};

// Where the main flash of every STM32 starts, and where a raw image goes and GO jumps
// unless told otherwise.
constexpr uint32_t FlashStart = 0x08000000;

namespace BootByte {
constexpr unsigned char Sync = 0x7F;
constexpr unsigned char Ack = 0x79;
constexpr unsigned char Nack = 0x1F;
}
