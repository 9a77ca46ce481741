#pragma once
#include "UniqueFd.h"

#include <optional>

// Turns SIGINT, SIGTERM and SIGUSR1 into readable events for a poll loop.
// Construct it before any thread starts: the signals are blocked in this one.
class SignalWatch {
public:
    SignalWatch();
    int fd() const { return FFd.get(); }
    // The next pending signal, if any.
    std::optional<int> take();

private:
    UniqueFd FFd;
};
