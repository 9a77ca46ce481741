#include "StopFlag.h"

#include <chrono>

void StopFlag::set()
{
    {
        std::lock_guard lock(FMutex);
        FSet = true;
    }
    FChanged.notify_all();
}

bool StopFlag::waitFor(int ms)
{
    std::unique_lock lock(FMutex);
    return FChanged.wait_for(lock, std::chrono::milliseconds(ms > 0 ? ms : 0), [&] { return FSet.load(); });
}
