#pragma once
#include "RunObserver.h"

#include <functional>
#include <utility>

// Runs a step once, where a run would verify by the chip's CRC: inside a GET ID run, when
// the chip is identified, while the run's worker waits for its observers with the link
// open and the bootloader synchronised and idle. What the step does on the link is the
// run's, and the run's end says how it went.
struct StepOnChipIdentified : RunObserver {
    explicit StepOnChipIdentified(std::function<void()> once) : step(std::move(once)) {}
    void chipIdentified(const std::string&, uint32_t) override
    {
        if (auto once = std::exchange(step, nullptr))
            once();
    }
    std::function<void()> step;
};
