#include "SelfFreeingThread.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace SelfFreeingThread {

namespace {
struct Running {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

// Never destroyed: a thread that has reported its end may still be leaving when the
// program's statics go.
Running& running()
{
    static Running* const state = new Running;
    return *state;
}
} // namespace

void start(std::function<void()> body)
{
    {
        std::lock_guard lock(running().mutex);
        ++running().count;
    }
    auto end = [] {
        Running& state = running();
        std::lock_guard lock(state.mutex);
        --state.count;
        state.ended.notify_all();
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
    Running& state = running();
    std::unique_lock lock(state.mutex);
    return state.ended.wait_for(lock, limit, [&state] { return state.count == 0; });
}

} // namespace SelfFreeingThread
