#pragma once
#include <ctime>

// The calendar time of t in the user's time zone (thread-safe).
std::tm localTime(std::time_t t);
