#include "Flasher.h"

#include "FlasherImage.h"
#include "ProgramBlock.h"
#include "UsartRegisters.h"

namespace {

// The flasher's own words of the parameter block, as flasher.c's struct Params lays them
// out after the words both programs share.
enum Parameter : size_t {
    FlashStyleWord = ProgramBlock::End,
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
// As many frames as the chip's RAM holds, up to the flasher's queue: data that arrives
// while pages are erased waits there.
constexpr uint32_t mostSlots = 24;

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
    const uint32_t imageSize = roundUp4(ProgramBlock::wordAt(load.bytes, ProgramBlock::SizeWord));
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
    ProgramBlock::fillShared(load.bytes, site, load.address, load.footprint);
    const auto set = [&](Parameter at, uint32_t value) { ProgramBlock::setWord(load.bytes, at, value); };
    set(FlashStyleWord, styleNumber(controller.style));
    set(FlashRegisters, controller.registers);
    set(CacheEnables, controller.cacheEnables);
    set(CacheResets, controller.cacheResets);
    set(SlotCount, load.slotCount);
    set(FrameBytes, load.frameBytes);
    set(LineBaud, setting.lineBaud);
    set(BaudRateOffset, usartRegistersOf(site.usartLayout).baudRate);
    set(SilenceTicks, setting.silenceMs / 10);
    // F1's USARTs have no oversampling by 8.
    const bool f1 = controller.style == Devices::FlashStyle::F0F1F3 && site.usartLayout == Devices::UsartLayout::StatusData;
    set(Over8, f1 ? 0 : 1);
    return load;
}
