#pragma once
#include <functional>

// Carries a worker's results to the thread that owns the user-facing state.
class MainThread {
public:
    virtual ~MainThread() = default;
    virtual void post(std::function<void()> fn) = 0;   // queued, returns at once
    virtual void invoke(std::function<void()> fn) = 0; // runs on the main thread, waits for it
};
