#pragma once
#include "Memory.h"

#include <optional>
#include <string>

// A raw image from the flash start; the rest of the flash stays erased.
// Returns the reason when the file cannot be read or does not fit.
std::optional<std::string> loadFlash(const std::string& path, Memory& memory);
// The whole flash, raw; returns the reason on failure.
std::optional<std::string> dumpFlash(const std::string& path, const Memory& memory);
