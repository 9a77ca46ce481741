#include "CheckProgram.h"

#include "CheckProgramImage.h"
#include "LittleEndian.h"
#include "UsartRegisters.h"

namespace {

// The parameter block at the image's start, as check-program.s lays it out.
enum Parameter : size_t {
    StackPointer = 0x00,
    Entry = 0x04,
    EntryOffset = 0x08,
    Footprint = 0x0C,
    WatchdogKey = 0x10,
    StatusOffset = 0x14,
    ReceiveOffset = 0x18,
    TransmitOffset = 0x1C,
    ControlOffset = 0x20,
    EnableBit = 0x24,
    ClearOffset = 0x28,
    UsartCount = 0x2C,
    Usarts = 0x30,
};

uint32_t wordAt(const std::string& bytes, size_t at)
{
    return littleEndian32(bytes.data() + at);
}

void setWord(std::string& bytes, size_t at, uint32_t value) { putLittleEndian32(bytes.data() + at, value); }

} // namespace

std::optional<CheckProgramLoad> checkProgramFor(const Devices::DeviceInfo& chip)
{
    const Devices::ProgramSite& site = chip.programSite;
    CheckProgramLoad load;
    const auto image = checkProgramImage();
    load.bytes.assign(image.begin(), image.end());
    load.address = site.bootloaderRamEnd;
    load.footprint = wordAt(load.bytes, Footprint);
    if (site.bootloaderRamEnd == 0 || uint64_t{load.address} + load.footprint > chip.ram.end)
        return std::nullopt;
    setWord(load.bytes, StackPointer, load.address + load.footprint);
    setWord(load.bytes, Entry, (load.address + wordAt(load.bytes, EntryOffset)) | 1u); // Thumb
    setWord(load.bytes, WatchdogKey, site.watchdogKey);
    const UsartRegisters registers = usartRegistersOf(site.usartLayout);
    setWord(load.bytes, StatusOffset, registers.status);
    setWord(load.bytes, ReceiveOffset, registers.receive);
    setWord(load.bytes, TransmitOffset, registers.transmit);
    setWord(load.bytes, ControlOffset, registers.control);
    setWord(load.bytes, EnableBit, registers.enableBit);
    setWord(load.bytes, ClearOffset, registers.clear);
    uint32_t count = 0;
    for (const uint32_t usart : site.usarts)
        if (usart != 0)
            setWord(load.bytes, Usarts + 4 * count++, usart);
    setWord(load.bytes, UsartCount, count);
    return load;
}
