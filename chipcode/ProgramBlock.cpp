#include "ProgramBlock.h"

#include "LittleEndian.h"
#include "UsartRegisters.h"

namespace ProgramBlock {

uint32_t wordAt(const std::string& image, size_t at) { return littleEndian32(image.data() + at); }

void setWord(std::string& image, size_t at, uint32_t value) { putLittleEndian32(image.data() + at, value); }

void fillShared(std::string& image, const Devices::ProgramSite& site, uint32_t address, uint32_t footprint)
{
    setWord(image, StackPointer, address + footprint);
    setWord(image, Entry, (address + wordAt(image, EntryOffset)) | 1u); // Thumb
    setWord(image, WatchdogKey, site.watchdogKey);
    const UsartRegisters registers = usartRegistersOf(site.usartLayout);
    setWord(image, StatusOffset, registers.status);
    setWord(image, ReceiveOffset, registers.receive);
    setWord(image, TransmitOffset, registers.transmit);
    setWord(image, ControlOffset, registers.control);
    setWord(image, EnableBit, registers.enableBit);
    setWord(image, ClearOffset, registers.clear);
    uint32_t count = 0;
    for (const uint32_t usart : site.usarts)
        if (usart != 0)
            setWord(image, Usarts + 4 * count++, usart);
    setWord(image, UsartCount, count);
}

} // namespace ProgramBlock
