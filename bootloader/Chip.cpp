#include "Chip.h"

#include <charconv>

std::optional<uint16_t> productIdOf(const std::string& chipId)
{
    unsigned value = 0;
    const char* end = chipId.data() + chipId.size();
    const auto [ptr, ec] = std::from_chars(chipId.data(), end, value, 16);
    if (chipId.empty() || ec != std::errc() || ptr != end || value > 0xFFFF)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

Chip chipFor(const Devices::DeviceInfo& info, uint32_t flashSizeKb)
{
    Chip chip{&info, {}};
    if (info.flashSizeCodesKb[0] != 0 && flashSizeKb < info.flashSizeCodesKb.size())
        flashSizeKb = info.flashSizeCodesKb[flashSizeKb];
    if (flashSizeKb != 0 && uint64_t{flashSizeKb} * 1024 <= info.flash.size())
        chip.pages = Devices::pagesOf(info, flashSizeKb * 1024);
    if (chip.pages.empty())
        chip.pages = Devices::pagesOf(info, info.flash.size());
    return chip;
}
