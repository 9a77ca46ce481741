#pragma once
#include "TargetConfig.h"

#include <optional>
#include <string>

// Which target options the command line gave; the rest come from the chip.
struct GivenOptions {
    bool erase = false;
    bool flashKb = false;
    bool pageSize = false;
    bool pageEraseTime = false;
};

// Gives a chip the device table knows its flash layout, erase times and bootloader
// quirks, where the command line did not say otherwise; checks that the flash is a
// whole number of pages. The reason when it is not.
std::optional<std::string> shapeTarget(TargetConfig& target, const GivenOptions& given);
