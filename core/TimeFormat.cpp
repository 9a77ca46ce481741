#include "TimeFormat.h"

#include <cmath>
#include <cstdio>

namespace {
constexpr double msPerDay = 86400000.0;
}

DayCount toDayCount(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count() / msPerDay;
}

std::string formatHhNnSsZzz(DayCount t)
{
    long long ms = std::llround(t * msPerDay);
    if (ms < 0)
        ms = 0;
    ms %= 86400000LL;
    char text[16];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return text;
}
