#pragma once
#include "WaitForEvents.h"

// Runs the event loop until done() holds or the limit passes; true when done() held.
inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    return processEventsUntil(done, limit);
}
