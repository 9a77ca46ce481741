#include "SelfFreeingThread.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace SelfFreeingThread {

namespace {
std::mutex running;
std::condition_variable ended;
int count = 0;
} // namespace

void start(std::function<void()> body)
{
    {
        std::lock_guard lock(running);
        ++count;
    }
    auto end = [] {
        std::lock_guard lock(running);
        --count;
        ended.notify_all();
    };
    try {
        std::thread([body = std::move(body), end]() mutable {
            try {
                body();
            } catch (...) {
                // A worker reports its own failures; one that escapes must not end the program.
            }
            body = nullptr; // what the work held is released before it counts as ended
            end();
        }).detach();
    } catch (...) {
        end(); // no thread: nothing to wait for
        throw;
    }
}

bool waitAllEnded(std::chrono::milliseconds limit)
{
    std::unique_lock lock(running);
    return ended.wait_for(lock, limit, [] { return count == 0; });
}

} // namespace SelfFreeingThread
