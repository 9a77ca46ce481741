#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

// A whole number written in decimal or with a 0x prefix in hex, at most max.
std::optional<uint64_t> parseNumber(std::string_view text, uint64_t max);
