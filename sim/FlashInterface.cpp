#include "FlashInterface.h"

#include <algorithm>

namespace {

constexpr uint32_t key1 = 0x45670123;
constexpr uint32_t key2 = 0xCDEF89AB;
constexpr uint32_t programBit = 1u << 0;
constexpr uint32_t eraseBit = 1u << 1; // PER or SER

bool allErased(const std::vector<uint8_t>& flash, size_t offset, size_t count)
{
    return std::all_of(flash.begin() + offset, flash.begin() + offset + count, [](uint8_t b) { return b == 0xFF; });
}

} // namespace

// Programming times are the datasheets' typical ones: F103 52.5 us a halfword, F405 16 us
// a write at x16, G071 85 us a double word.
FlashInterface::Layout FlashInterface::layoutOf(Devices::FlashStyle style)
{
    using std::chrono::microseconds;
    switch (style) {
    case Devices::FlashStyle::F0F1F3:
        return {0x04, 0x0C, 0x10, 0x14, 1u << 0, 1u << 5, 1u << 7, 1u << 2, 1u << 4, 0, 0, 0, 1u << 6, 2,
                microseconds(53)};
    case Devices::FlashStyle::F2F4F7:
        return {0x04, 0x0C, 0x10, 0, 1u << 16, 1u << 0, 1u << 31, 0, 1u << 4, 1u << 5, 1u << 6, 1u << 7, 1u << 16, 2,
                microseconds(16)};
    case Devices::FlashStyle::C0G0G4L4:
    case Devices::FlashStyle::None:
        break;
    }
    return {0x08, 0x10, 0x14, 0, 1u << 16, 1u << 0, 1u << 31, 1u << 3, 1u << 4, 1u << 5, 1u << 6, 1u << 7, 1u << 16, 8,
            microseconds(85)};
}

FlashInterface::FlashInterface(Devices::FlashController controller, Memory& memory,
                               std::vector<std::chrono::microseconds> pageTimes, WriteProtected writeProtected,
                               Damage damage)
    : FController(controller), FLayout(layoutOf(controller.style)), FMemory(memory), FPageTimes(std::move(pageTimes)),
      FWriteProtected(std::move(writeProtected)), FDamage(std::move(damage))
{
}

uint32_t FlashInterface::readRegister(uint32_t address, Clock::time_point now)
{
    const uint32_t offset = address - FController.registers;
    if (offset == FLayout.sr) {
        uint32_t status = FStatus;
        if (busy(now))
            status |= FLayout.busy;
        return status;
    }
    if (offset == FLayout.cr)
        return FControl | (FKeys == Keys::Unlocked ? 0 : FLayout.lock);
    if (offset == FLayout.ar && FLayout.ar)
        return FAddressRegister;
    return 0;
}

void FlashInterface::writeRegister(uint32_t address, uint32_t value, Clock::time_point now)
{
    const uint32_t offset = address - FController.registers;
    if (offset == FLayout.keyr) {
        // Only the two keys in order unlock; anything else locks the controller until reset.
        if (FKeys == Keys::Locked && value == key1)
            FKeys = Keys::FirstKeyTaken;
        else if (FKeys == Keys::FirstKeyTaken && value == key2)
            FKeys = Keys::Unlocked;
        else
            FKeys = Keys::LockedOut;
        return;
    }
    if (offset == FLayout.sr) {
        FStatus &= ~value; // the flags clear where 1 is written
        return;
    }
    if (offset == FLayout.ar && FLayout.ar) {
        FAddressRegister = value;
        return;
    }
    if (offset != FLayout.cr || FKeys != Keys::Unlocked)
        return;
    if (value & FLayout.lock) {
        FKeys = Keys::Locked;
        FControl = 0;
        return;
    }
    const bool starts = (value & FLayout.start) && !(FControl & FLayout.start);
    FControl = value & ~FLayout.start;
    if (!(FControl & programBit))
        FHeldWord.reset();
    if (starts && !busy(now) && (FControl & eraseBit))
        startErase(FControl, now);
}

std::optional<uint32_t> FlashInterface::pageOfNumber(uint32_t number) const
{
    // F4 with two banks numbers the second bank's sectors from 16.
    if (FController.style == Devices::FlashStyle::F2F4F7 && number >= 16)
        number -= 4;
    if (number >= FMemory.pageCount())
        return std::nullopt;
    return number;
}

void FlashInterface::startErase(uint32_t control, Clock::time_point now)
{
    std::optional<uint32_t> page;
    if (FController.style == Devices::FlashStyle::F0F1F3)
        page = FMemory.pageAt(FAddressRegister);
    else if (FController.style == Devices::FlashStyle::F2F4F7)
        page = pageOfNumber(control >> 3 & 0x1F);
    else
        page = pageOfNumber(control >> 3 & 0x3FF);
    if (!page) {
        setError(FLayout.sequenceError ? FLayout.sequenceError : FLayout.programmingError);
        return;
    }
    if (FWriteProtected(*page)) {
        setError(FLayout.writeProtectError);
        return;
    }
    FMemory.erasePage(*page);
    FBusyUntil = now + FPageTimes[*page];
    FStatus |= FLayout.endOfOperation;
}

uint32_t FlashInterface::readFlash(uint32_t address, unsigned size) const
{
    const size_t offset = address - Memory::FlashBase;
    uint32_t value = 0;
    for (unsigned i = 0; i < size && offset + i < FMemory.flash().size(); ++i)
        value |= uint32_t(FMemory.flash()[offset + i]) << (8 * i);
    return value;
}

void FlashInterface::writeFlash(uint32_t address, unsigned size, uint32_t value, Clock::time_point now)
{
    if (!(FControl & programBit) || FKeys != Keys::Unlocked || busy(now))
        return; // a write outside programming changes nothing (a bus error on the chip)
    std::vector<uint8_t> bytes(size);
    for (unsigned i = 0; i < size; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
    if (FLayout.unit == 2) {
        // Halfwords: F4 at x16 takes no other size; F1 faults on others.
        if (size != 2) {
            setError(FLayout.sizeError ? FLayout.sizeError : FLayout.programmingError);
            return;
        }
        if (address % 2) {
            setError(FLayout.alignmentError ? FLayout.alignmentError : FLayout.programmingError);
            return;
        }
        program(address, bytes, now);
        return;
    }
    // Double words, as two word writes: the first at an 8-byte boundary, the second next to it.
    if (size != 4) {
        setError(FLayout.sizeError);
        FHeldWord.reset();
        return;
    }
    if (!FHeldWord) {
        if (address % 8) {
            setError(FLayout.alignmentError);
            return;
        }
        FHeldWord = {address, value};
        return;
    }
    const auto [first, low] = *FHeldWord;
    FHeldWord.reset();
    if (address != first + 4) {
        setError(FLayout.sequenceError);
        return;
    }
    std::vector<uint8_t> both(8);
    for (unsigned i = 0; i < 4; ++i) {
        both[i] = uint8_t(low >> (8 * i));
        both[4 + i] = bytes[i];
    }
    program(first, both, now);
}

void FlashInterface::program(uint32_t address, const std::vector<uint8_t>& bytes, Clock::time_point now)
{
    const std::optional<uint32_t> page = FMemory.pageAt(address);
    if (!page || !FMemory.inFlash(address + static_cast<uint32_t>(bytes.size()) - 1)) {
        setError(FLayout.alignmentError ? FLayout.alignmentError : FLayout.programmingError);
        return;
    }
    if (FWriteProtected(*page)) {
        setError(FLayout.writeProtectError);
        return;
    }
    std::vector<uint8_t>& flash = FMemory.flash();
    const size_t offset = address - Memory::FlashBase;
    const bool zeros = std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
    if (FLayout.programmingError && !zeros && !allErased(flash, offset, bytes.size())) {
        setError(FLayout.programmingError); // F0/F1/F3 and the newer flash check the unit first
        return;
    }
    std::string kept(bytes.begin(), bytes.end());
    FDamage(address, kept);
    // F2/F4/F7 do not check: programming can only clear bits.
    for (size_t i = 0; i < kept.size(); ++i)
        flash[offset + i] &= static_cast<uint8_t>(kept[i]);
    FBusyUntil = now + FLayout.unitTime;
    FStatus |= FLayout.endOfOperation;
}
