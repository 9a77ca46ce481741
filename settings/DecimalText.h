#pragma once
#include <cstdint>
#include <optional>
#include <string>

// A whole text as a 32-bit signed decimal ("-12"); nothing for anything else ("x1", "1.5", "", " 1").
std::optional<int32_t> parseInt32(const std::string& text);
