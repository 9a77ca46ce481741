#pragma once
#include <chrono>
#include <string>

// A moment as ISO 8601 in the user's time zone, with milliseconds and the zone's offset
// from UTC: "2024-05-01T14:03:07.250+02:00".
std::string isoLocalTime(std::chrono::system_clock::time_point moment);
