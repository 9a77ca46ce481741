#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// A moment as ISO 8601 in the user's time zone, with milliseconds and the zone's offset
// from UTC: "2024-05-01T14:03:07.250+02:00".
std::string isoLocalTime(std::chrono::system_clock::time_point moment);

// The moment an ISO 8601 text names, in seconds since the epoch: a date ("2024-05-01",
// its start) or a date and time ("2024-05-01T14:03", seconds and their parts optional),
// in the user's time zone unless it ends in "Z" or an offset ("+02:00"). Nothing for
// any other text.
std::optional<int64_t> isoSeconds(const std::string& text);
