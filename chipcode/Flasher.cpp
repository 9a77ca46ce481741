#include "Flasher.h"

#include "FlasherImage.h"
#include "LittleEndian.h"
#include "UsartRegisters.h"

namespace {

// The parameter block at the image's start, as flasher.c's struct Params lays it out.
enum Parameter : size_t {
    StackPointer = 0x00,
    Entry = 0x04,
    EntryOffset = 0x08,
    ImageSize = 0x0C,
    WatchdogKey = 0x10,
    StatusOffset = 0x14,
    ReceiveOffset = 0x18,
    TransmitOffset = 0x1C,
    ControlOffset = 0x20,
    EnableBit = 0x24,
    ClearOffset = 0x28,
    UsartCount = 0x2C,
    Usarts = 0x30,
    FlashStyleWord = 0x40,
    FlashRegisters = 0x44,
    CacheEnables = 0x48,
    CacheResets = 0x4C,
    SlotCount = 0x50,
    FrameBytes = 0x54,
    LineBaud = 0x58,
    BaudRateOffset = 0x5C,
    SilenceTicks = 0x60,
    Over8 = 0x64,
};

constexpr uint32_t crcTableBytes = 1024;
constexpr uint32_t frameHeader = 16;
constexpr uint32_t frameCheck = 4;
constexpr uint32_t stackBytes = 512;
constexpr uint32_t mostSlots = 4;

constexpr uint32_t roundUp4(uint32_t n) { return (n + 3) & ~3u; }

// RAM after the image, as flasher_main divides it: the CRC table, the decoded block,
// one buffer more than the slots (the next frame arrives while they are full), the stack.
uint32_t workspaceOf(uint32_t slots, uint32_t frameBytes)
{
    return crcTableBytes + roundUp4(frameBytes + 8) + (slots + 1) * roundUp4(frameHeader + frameBytes + frameCheck) +
           stackBytes;
}

uint32_t styleNumber(Devices::FlashStyle style)
{
    switch (style) {
    case Devices::FlashStyle::F0F1F3:
        return 1;
    case Devices::FlashStyle::F2F4F7:
        return 2;
    case Devices::FlashStyle::C0G0G4L4:
        return 3;
    case Devices::FlashStyle::None:
        break;
    }
    return 0;
}

} // namespace

std::variant<FlasherLoad, std::string> flasherFor(const Devices::DeviceInfo& chip, const FlasherSetting& setting)
{
    const Devices::ProgramSite& site = chip.programSite;
    const Devices::FlashController& controller = chip.flashController;
    if (controller.style == Devices::FlashStyle::None)
        return std::string("the flasher does not drive this chip's flash controller");
    if (site.bootloaderRamEnd == 0)
        return std::string("the RAM the chip's bootloader uses is not known");
    const auto image = flasherImage();
    FlasherLoad load;
    load.bytes.assign(image.begin(), image.end());
    load.address = site.bootloaderRamEnd;
    const uint32_t imageSize = roundUp4(littleEndian32(load.bytes.data() + ImageSize));
    const uint64_t room = chip.ram.end > load.address ? chip.ram.end - load.address : 0;
    for (const uint32_t frameBytes : {2048u, 1024u}) {
        for (uint32_t slots = mostSlots; slots >= 2 && load.slotCount == 0; --slots)
            if (imageSize + workspaceOf(slots, frameBytes) <= room) {
                load.slotCount = slots;
                load.frameBytes = frameBytes;
            }
        if (load.slotCount)
            break;
    }
    if (load.slotCount == 0)
        return std::string("the chip's RAM above its bootloader is too small for the flasher");
    load.footprint = imageSize + workspaceOf(load.slotCount, load.frameBytes);
    const UsartRegisters usart = usartRegistersOf(site.usartLayout);
    const auto set = [&](Parameter at, uint32_t value) { putLittleEndian32(load.bytes.data() + at, value); };
    set(StackPointer, load.address + load.footprint);
    set(Entry, (load.address + littleEndian32(load.bytes.data() + EntryOffset)) | 1u); // Thumb
    set(WatchdogKey, site.watchdogKey);
    set(StatusOffset, usart.status);
    set(ReceiveOffset, usart.receive);
    set(TransmitOffset, usart.transmit);
    set(ControlOffset, usart.control);
    set(EnableBit, usart.enableBit);
    set(ClearOffset, usart.clear);
    uint32_t count = 0;
    for (const uint32_t base : site.usarts)
        if (base != 0)
            set(static_cast<Parameter>(Usarts + 4 * count++), base);
    set(UsartCount, count);
    set(FlashStyleWord, styleNumber(controller.style));
    set(FlashRegisters, controller.registers);
    set(CacheEnables, controller.cacheEnables);
    set(CacheResets, controller.cacheResets);
    set(SlotCount, load.slotCount);
    set(FrameBytes, load.frameBytes);
    set(LineBaud, setting.lineBaud);
    set(BaudRateOffset, usart.baudRate);
    set(SilenceTicks, setting.silenceMs / 10);
    // F1's USARTs have no oversampling by 8.
    const bool f1 = controller.style == Devices::FlashStyle::F0F1F3 && site.usartLayout == Devices::UsartLayout::StatusData;
    set(Over8, f1 ? 0 : 1);
    return load;
}
