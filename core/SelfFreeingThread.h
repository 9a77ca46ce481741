#pragma once
#include <chrono>
#include <functional>

// Threads that run to their end with nobody waiting for them. They are counted so
// that a program can let the last of them finish before it exits.
namespace SelfFreeingThread {

void start(std::function<void()> body);
// True when none runs any more; waits up to limit.
bool waitAllEnded(std::chrono::milliseconds limit);

} // namespace SelfFreeingThread
