#pragma once
#include "DeviceTable.h"

#include <cstdint>
#include <string>

// The first words of the parameter block that begins both programs the host loads into
// the chip's RAM (the check program and the flasher): what GO takes, the image's own
// size word, and where the bootloader's USARTs and the watchdog are. Each program's own
// words follow from End.
namespace ProgramBlock {

enum Word : size_t {
    StackPointer = 0x00,
    Entry = 0x04,
    EntryOffset = 0x08,
    SizeWord = 0x0C, // the check program's footprint, the flasher's image size
    WatchdogKey = 0x10,
    StatusOffset = 0x14,
    ReceiveOffset = 0x18,
    TransmitOffset = 0x1C,
    ControlOffset = 0x20,
    EnableBit = 0x24,
    ClearOffset = 0x28,
    UsartCount = 0x2C,
    Usarts = 0x30,
    End = 0x40,
};

uint32_t wordAt(const std::string& image, size_t at);
void setWord(std::string& image, size_t at, uint32_t value);
// The shared words for a program loaded at address using footprint bytes of RAM from there.
void fillShared(std::string& image, const Devices::ProgramSite& site, uint32_t address, uint32_t footprint);

} // namespace ProgramBlock
