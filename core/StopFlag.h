#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>

// A stop request that a pause can be cut short by.
class StopFlag {
public:
    void set();
    void clear() { FSet = false; }
    bool isSet() const { return FSet; }
    // Pauses up to ms milliseconds; returns early (true) when a stop is requested.
    bool waitFor(int ms);

private:
    std::atomic<bool> FSet{false};
    std::mutex FMutex;
    std::condition_variable FChanged;
};
