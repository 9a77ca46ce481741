#include "RetryUntil.h"

#include <thread>

RetryEnd retryUntil(std::chrono::milliseconds wait, std::chrono::milliseconds pause,
                    const std::function<TryOutcome()>& attempt, const std::function<bool()>& stopAsked)
{
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        switch (attempt()) {
        case TryOutcome::Done:
            return RetryEnd::Done;
        case TryOutcome::Failed:
            return RetryEnd::Failed;
        case TryOutcome::Busy:
            break;
        }
        if (stopAsked && stopAsked())
            return RetryEnd::Stopped;
        if (std::chrono::steady_clock::now() >= until)
            return RetryEnd::TimedOut;
        std::this_thread::sleep_for(pause);
    }
}

std::string lockWaitFailure(RetryEnd end, const std::string& path, const std::string& systemText)
{
    switch (end) {
    case RetryEnd::Stopped:
        return "stopped while waiting for the lock of " + path;
    case RetryEnd::TimedOut:
        return path + " stays locked by another station";
    case RetryEnd::Done:
    case RetryEnd::Failed:
        break;
    }
    return "cannot lock " + path + ": " + systemText;
}
