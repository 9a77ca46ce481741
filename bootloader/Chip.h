#pragma once
#include "DeviceTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The chip a command run talks to: its row of the device table and the flash it has.
struct Chip {
    const Devices::DeviceInfo* info = nullptr;
    std::vector<Devices::Page> pages; // the whole flash, in address order

    uint32_t flashStart() const { return info->flash.start; }
    uint64_t flashEnd() const { return uint64_t{pages.back().address} + pages.back().size; }
    uint32_t flashKb() const { return static_cast<uint32_t>((flashEnd() - flashStart()) / 1024); }
};

// The product id in a GET ID's chip id text ("413"); nothing when it is not one.
std::optional<uint16_t> productIdOf(const std::string& chipId);

// The chip with this row. flashSizeKb is what the chip's flash size register said
// (0 when it could not be read); a value the row cannot have gives the row's largest flash.
Chip chipFor(const Devices::DeviceInfo& info, uint32_t flashSizeKb);
