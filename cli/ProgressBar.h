#pragma once
#include "TimeFormat.h"

#include <cstdint>
#include <cstdio>

// An upload's progress on a terminal, redrawn in place on one line.
class ProgressBar {
public:
    explicit ProgressBar(std::FILE* out) : FOut(out) {}
    void show(int64_t percent, DayCount elapsed);
    // Ends the bar's line so that later output starts on a fresh one.
    void finish();

private:
    std::FILE* FOut;
    bool FShown = false;
};
