#include "Wire.h"

#include <algorithm>

Wire::Wire(Target& target, unsigned baud) : FTarget(target)
{
    if (baud > 0)
        FCharTime = std::chrono::nanoseconds(11'000'000'000LL / baud);
}

std::vector<Wire::Byte> Wire::receive(std::string_view bytes, Clock::time_point arrival)
{
    std::vector<Byte> out;
    for (const char c : bytes) {
        FLastIn = std::max(arrival, FLastIn + FCharTime);
        // A byte that completes while the target is erasing waits for it.
        const Answer answer = FTarget.feed(static_cast<uint8_t>(c), FLastIn);
        ++FTotals.received;
        FTotals.sent += answer.early.size() + answer.bytes.size();
        FTotals.work += answer.work;
        const Clock::time_point start = std::max(FLastIn, FBusyUntil);
        for (const char b : answer.early) {
            FLastOut = std::max(start, FLastOut) + FCharTime;
            out.push_back({FLastOut, b});
        }
        FBusyUntil = (answer.early.empty() ? start : std::max(start, FLastOut)) + answer.work;
        for (const char b : answer.bytes) {
            FLastOut = std::max(FBusyUntil, FLastOut) + FCharTime;
            out.push_back({FLastOut, b});
        }
    }
    return out;
}

void Wire::reset(bool boot0, Clock::time_point now)
{
    FTarget.reset(boot0);
    // The line itself carries on; only the target's work and answers stop.
    FBusyUntil = FLastOut = now;
}
