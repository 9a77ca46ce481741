#pragma once
// For code that drives the windows from outside, as a user would (the tests, the tool that
// makes the README's pictures): the windows themselves never wait in a loop of their own.
#include <chrono>
#include <functional>

// Keeps the event loop turning until done() holds or the limit passes, so that a worker
// waiting for the main thread can finish. False when the limit passed.
bool processEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
