#pragma once
#include "Target.h"

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

// The UART line in front of the target. At a given baud every character takes
// 11 bit times (start, 8 data, parity, stop) in either direction: a received
// byte is complete no sooner than one character time after the previous one,
// and answer bytes leave one character time apart, after the target's work.
// Baud 0 is a line without delay.
class Wire {
public:
    using Clock = std::chrono::steady_clock;
    struct Byte {
        Clock::time_point due; // when the byte has fully left the target
        char value;
    };

    Wire(Target& target, unsigned baud);

    // Bytes that reached the line at arrival; returns the answer bytes they cause.
    std::vector<Byte> receive(std::string_view bytes, Clock::time_point arrival);
    // Resets the target; whatever it was still working on or sending is gone.
    void reset(bool boot0, Clock::time_point now);

    // What crossed the line so far, and the target's modelled flash work.
    struct Totals {
        uint64_t received = 0;
        uint64_t sent = 0;
        std::chrono::microseconds work{0};
    };
    const Totals& totals() const { return FTotals; }

private:
    Target& FTarget;
    Clock::duration FCharTime{0};
    Clock::time_point FLastIn{};
    Clock::time_point FBusyUntil{};
    Clock::time_point FLastOut{};
    Totals FTotals;
};
