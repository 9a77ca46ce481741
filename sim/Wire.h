#pragma once
#include "Target.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The UART line in front of the target. At a given baud every character takes
// 11 bit times (start, 8 data, parity, stop) in either direction: a received
// byte is complete no sooner than one character time after the previous one,
// and answer bytes leave one character time apart, after the target's work.
// Baud 0 is a line without delay.
//
// A paced line has the chip's rate: the bootloader takes the host's rate from the 0x7F
// it synchronises on, and a program the host started may set another. Where the host's
// rate is known (the front's) and differs from the chip's by more than 3 %, every byte
// arrives garbled, both ways.
class Wire {
public:
    using Clock = std::chrono::steady_clock;
    struct Byte {
        Clock::time_point due; // when the byte has fully left the target
        char value;
    };

    Wire(Target& target, unsigned baud);

    // Bytes that reached the line at arrival, sent at hostRate where it is known; returns
    // the answer bytes they cause.
    std::vector<Byte> receive(std::string_view bytes, Clock::time_point arrival,
                              std::optional<unsigned> hostRate = std::nullopt);
    // Every byte at a rate above limit arrives garbled (an adapter that cannot go that fast).
    void setAdapterLimit(unsigned limit) { FAdapterLimit = limit; }
    // At a rate above it, every 300th byte from the host arrives garbled.
    void setAdapterNoise(unsigned above) { FNoiseAbove = above; }
    // The chip's rate; 0 where the line is not paced.
    unsigned rate() const { return FRate; }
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
    void setRate(unsigned rate);
    bool garbles(std::optional<unsigned> hostRate) const;

    Target& FTarget;
    unsigned FRate = 0;
    unsigned FAdapterLimit = 0;
    unsigned FNoiseAbove = 0;
    uint64_t FNoisyBytes = 0;
    Clock::duration FCharTime{0};
    Clock::time_point FLastIn{};
    Clock::time_point FBusyUntil{};
    Clock::time_point FLastOut{};
    Totals FTotals;
};
