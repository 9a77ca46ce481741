#pragma once
#include <chrono>
#include <string>

// A duration or time of day counted in days, as the event arguments carry it.
using DayCount = double;

DayCount toDayCount(std::chrono::steady_clock::duration d);

// "hh:nn:ss.zzz": two-digit hours that wrap at 24, minutes, seconds, milliseconds.
std::string formatHhNnSsZzz(DayCount t);
