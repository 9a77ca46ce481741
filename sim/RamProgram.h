#pragma once
#include "ChipPeripherals.h"
#include "CortexCore.h"
#include "FlashInterface.h"
#include "Memory.h"
#include "TargetConfig.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// A program the host wrote into the simulated chip's RAM and started with GO, run on an
// emulated core of the chip's kind over a copy of its RAM and its live flash, with the
// peripherals it may use (ChipPeripherals). Each byte from the line runs it until it
// waits for the next one, resets the chip, or is given up on: a run is held to the
// configured instruction budget, so a program that runs away cannot hang the simulator.
class RamProgram {
public:
    using Clock = std::chrono::steady_clock;

    enum class End {
        Waiting,       // for the next byte
        Reset,         // the program asked for a system reset
        WatchdogReset, // the watchdog was not refreshed in time
        Halted,        // it faulted or ran away: it never reads the line again
    };
    struct Outcome {
        std::string sent;
        std::chrono::microseconds took{0};
        End end = End::Waiting;
        bool ran = true; // false: the chip had reset or halted before the byte came
        std::optional<unsigned> lineRate{}; // the program set the line to this rate, after what it sent
    };

    // Whether GO to vectorAddress starts code this can run: the vector table there
    // (stack pointer, entry) lies in RAM, and so does the entry.
    static bool runnable(const Memory& memory, uint32_t vectorAddress);

    RamProgram(const TargetConfig& config, Memory& memory, std::vector<std::chrono::microseconds> pageTimes,
               FlashInterface::WriteProtected writeProtected, FlashInterface::Damage damage, uint32_t vectorAddress);
    // GO jumped at at: runs the program until it first waits.
    Outcome start(Clock::time_point at);
    // A byte reached the line USART at at.
    Outcome receive(uint8_t byte, Clock::time_point at);
    // The RAM as the program left it (a reset keeps it).
    std::string ram() const;

private:
    Outcome runFrom(Clock::time_point at);
    bool watchdogExpired(Clock::time_point now) const;

    FlashInterface FFlash;
    CortexCore FCore;
    ChipPeripherals FPeripherals;
    uint32_t FRamStart;
    size_t FRamSize;
    std::optional<Clock::duration> FWatchdogPeriod;
    uint64_t FBudget;
    Clock::time_point FLastRefresh;
    Clock::time_point FChipTime{}; // where the last run left the chip's clock
    bool FHalted = false;
};
