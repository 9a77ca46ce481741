#include "Memory.h"

#include <algorithm>

Memory::Memory(uint32_t flashSize, uint32_t pageSize)
    : FFlash(flashSize, 0xFF), FRam(RamSize, 0), FPageSize(pageSize)
{
}

std::optional<Memory::Place> Memory::locate(uint32_t address, uint64_t count) const
{
    const auto fits = [&](uint32_t base, size_t size) {
        return address >= base && uint64_t{address - base} + count <= size;
    };
    if (fits(FlashBase, FFlash.size()))
        return Place{true, address - FlashBase};
    if (fits(RamBase, FRam.size()))
        return Place{false, address - RamBase};
    return std::nullopt;
}

std::optional<std::string> Memory::read(uint32_t address, uint32_t count) const
{
    const auto place = locate(address, count);
    if (!place)
        return std::nullopt;
    const auto& bytes = bytesOf(*place);
    return std::string(bytes.begin() + place->offset, bytes.begin() + place->offset + count);
}

bool Memory::write(uint32_t address, std::string_view data)
{
    const auto place = locate(address, data.size());
    if (!place)
        return false;
    auto& bytes = bytesOf(*place);
    const auto first = bytes.begin() + place->offset;
    if (place->inFlash && !std::all_of(first, first + data.size(), [](uint8_t b) { return b == 0xFF; }))
        return false;
    std::copy(data.begin(), data.end(), first);
    return true;
}

void Memory::erasePage(uint32_t page)
{
    const auto first = FFlash.begin() + size_t{page} * FPageSize;
    std::fill(first, first + FPageSize, 0xFF);
}
