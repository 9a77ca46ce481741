#include "Memory.h"

#include <algorithm>
#include <utility>

namespace {
std::vector<uint32_t> uniformPages(uint32_t flashSize, uint32_t pageSize)
{
    return std::vector<uint32_t>(flashSize / pageSize, pageSize);
}
}

Memory::Memory(const std::vector<uint32_t>& pageSizes, uint8_t erasedByte, uint32_t ramStart, uint32_t ramSize)
    : FRam(ramSize, 0), FRamStart(ramStart), FErased(erasedByte)
{
    size_t offset = 0;
    for (const uint32_t size : pageSizes) {
        FPageStarts.push_back(offset);
        offset += size;
    }
    FFlash.assign(offset, FErased);
}

Memory::Memory(uint32_t flashSize, uint32_t pageSize) : Memory(uniformPages(flashSize, pageSize)) {}

void Memory::addFlashSizeRegister(uint32_t address)
{
    const size_t kb = FFlash.size() / 1024;
    FRegisterAddress = address;
    FRegister = {static_cast<uint8_t>(kb & 0xFF), static_cast<uint8_t>(kb >> 8)};
}

void Memory::setOptionBytes(uint32_t address, const std::string& bytes)
{
    FOptionsAddress = address;
    FOptions.assign(bytes.begin(), bytes.end());
}

void Memory::addFactoryData(uint32_t address, const std::string& bytes)
{
    for (FactoryPiece& piece : FFactory)
        if (uint64_t{piece.address} + piece.bytes.size() == address) {
            piece.bytes.insert(piece.bytes.end(), bytes.begin(), bytes.end());
            return;
        }
    FFactory.push_back({address, std::vector<uint8_t>(bytes.begin(), bytes.end())});
}

std::vector<uint8_t>& Memory::bytesOf(const Place& place)
{
    return const_cast<std::vector<uint8_t>&>(std::as_const(*this).bytesOf(place));
}

const std::vector<uint8_t>& Memory::bytesOf(const Place& place) const
{
    switch (place.region) {
    case Region::Flash: return FFlash;
    case Region::Ram: return FRam;
    case Region::Register: return FRegister;
    case Region::Factory: return FFactory[place.piece].bytes;
    case Region::Options: break;
    }
    return FOptions;
}

std::optional<Memory::Place> Memory::locate(uint32_t address, uint64_t count) const
{
    const auto fits = [&](uint32_t base, size_t size) {
        return address >= base && uint64_t{address - base} + count <= size;
    };
    if (fits(FlashBase, FFlash.size()))
        return Place{Region::Flash, address - FlashBase};
    if (fits(FRamStart, FRam.size()))
        return Place{Region::Ram, address - FRamStart};
    if (!FRegister.empty() && fits(FRegisterAddress, FRegister.size()))
        return Place{Region::Register, address - FRegisterAddress};
    if (!FOptions.empty() && fits(FOptionsAddress, FOptions.size()))
        return Place{Region::Options, address - FOptionsAddress};
    for (size_t i = 0; i < FFactory.size(); ++i)
        if (fits(FFactory[i].address, FFactory[i].bytes.size()))
            return Place{Region::Factory, address - FFactory[i].address, i};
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
    if (!place || (place->region != Region::Flash && place->region != Region::Ram))
        return false;
    auto& bytes = bytesOf(*place);
    const auto first = bytes.begin() + place->offset;
    if (place->region == Region::Flash && !std::all_of(first, first + data.size(), [this](uint8_t b) { return b == FErased; }))
        return false;
    std::copy(data.begin(), data.end(), first);
    return true;
}

void Memory::erasePage(uint32_t page)
{
    const size_t end = page + 1 < FPageStarts.size() ? FPageStarts[page + 1] : FFlash.size();
    std::fill(FFlash.begin() + FPageStarts[page], FFlash.begin() + end, FErased);
}

std::optional<uint32_t> Memory::pageAt(uint32_t address) const
{
    if (!inFlash(address))
        return std::nullopt;
    const size_t offset = address - FlashBase;
    const auto next = std::upper_bound(FPageStarts.begin(), FPageStarts.end(), offset);
    return static_cast<uint32_t>(next - FPageStarts.begin() - 1);
}
