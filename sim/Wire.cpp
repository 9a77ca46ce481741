#include "Wire.h"

#include <algorithm>

namespace {

constexpr uint8_t syncByte = 0x7F;
constexpr uint64_t noisePeriod = 300;

// What a byte sent at one rate reads as at another: some other byte.
char garbled(char byte)
{
    const auto b = static_cast<uint8_t>(byte);
    return static_cast<char>(static_cast<uint8_t>(b << 3 | b >> 5) ^ 0x5C);
}

} // namespace

Wire::Wire(Target& target, unsigned baud) : FTarget(target) { setRate(baud); }

void Wire::setRate(unsigned rate)
{
    FRate = rate;
    FCharTime = rate > 0 ? Clock::duration(std::chrono::nanoseconds(11'000'000'000LL / rate)) : Clock::duration(0);
}

bool Wire::garbles(std::optional<unsigned> hostRate) const
{
    if (FRate != 0 && FAdapterLimit != 0 && FRate > FAdapterLimit)
        return true;
    if (FRate == 0 || !hostRate || *hostRate == 0)
        return false;
    const double ratio = static_cast<double>(*hostRate) / static_cast<double>(FRate);
    return ratio > 1.03 || ratio < 1 / 1.03;
}

std::vector<Wire::Byte> Wire::receive(std::string_view bytes, Clock::time_point arrival, std::optional<unsigned> hostRate)
{
    std::vector<Byte> out;
    for (const char c : bytes) {
        // The bootloader's auto-baud measures the sync byte at whatever rate it comes.
        if (FRate != 0 && hostRate && *hostRate != 0 && FTarget.awaitsSync() && static_cast<uint8_t>(c) == syncByte)
            setRate(*hostRate);
        const bool noise = garbles(hostRate);
        const bool hit = FNoiseAbove != 0 && FRate > FNoiseAbove && ++FNoisyBytes % noisePeriod == 0;
        FLastIn = std::max(arrival, FLastIn + FCharTime);
        // A byte that completes while the target is erasing waits for it.
        const Answer answer = FTarget.feed(static_cast<uint8_t>(noise || hit ? garbled(c) : c), FLastIn);
        ++FTotals.received;
        FTotals.sent += answer.early.size() + answer.bytes.size();
        FTotals.work += answer.work;
        const Clock::time_point start = std::max(FLastIn, FBusyUntil);
        for (const char b : answer.early) {
            FLastOut = std::max(start, FLastOut) + FCharTime;
            out.push_back({FLastOut, noise ? garbled(b) : b});
        }
        FBusyUntil = (answer.early.empty() ? start : std::max(start, FLastOut)) + answer.work;
        for (const char b : answer.bytes) {
            FLastOut = std::max(FBusyUntil, FLastOut) + FCharTime;
            out.push_back({FLastOut, noise ? garbled(b) : b});
        }
        if (answer.lineRate && FRate != 0)
            setRate(*answer.lineRate);
    }
    return out;
}

void Wire::reset(bool boot0, Clock::time_point now)
{
    FTarget.reset(boot0);
    // The line itself carries on; only the target's work and answers stop.
    FBusyUntil = FLastOut = now;
}
