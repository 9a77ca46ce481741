#pragma once
#include <chrono>
#include <functional>
#include <string>

// How one try of something another process may hold went.
enum class TryOutcome {
    Done,
    Busy,   // held elsewhere, or interrupted: worth trying again
    Failed, // will not work however long one waits
};

// How the tries ended.
enum class RetryEnd { Done, Failed, TimedOut, Stopped };

// Tries attempt, pausing between tries, until it is done or fails for good, wait has
// passed, or stopAsked (when given) says to give up: a wait for a lock that always ends.
RetryEnd retryUntil(std::chrono::milliseconds wait, std::chrono::milliseconds pause,
                    const std::function<TryOutcome()>& attempt, const std::function<bool()>& stopAsked = {});

// Why a wait for the lock of path ended without it; systemText: the system's words for a
// Failed try.
std::string lockWaitFailure(RetryEnd end, const std::string& path, const std::string& systemText);
