#include "EventLoop.h"

#include <stdexcept>

EventLoop::EventLoop() : FOwner(std::this_thread::get_id()) {}

EventLoop::~EventLoop()
{
    close();
    // A worker that close() released must be out of invoke before the members go.
    std::unique_lock lock(FMutex);
    FInvokeDone.wait(lock, [this] { return FInvokers == 0; });
}

void EventLoop::post(std::function<void()> fn)
{
    // Notified under the lock: a worker's last post may be what lets the main thread go on
    // and destroy the loop, so the worker must be done with it once the lock is released.
    std::lock_guard lock(FMutex);
    if (FClosed)
        return;
    FQueue.push_back({std::move(fn), nullptr});
    FQueueChanged.notify_all();
}

void EventLoop::invoke(std::function<void()> fn)
{
    if (std::this_thread::get_id() == FOwner) {
        fn();
        return;
    }
    auto state = std::make_shared<InvokeState>();
    std::unique_lock lock(FMutex);
    if (FClosed)
        return;
    FQueue.push_back({std::move(fn), state});
    FQueueChanged.notify_all();
    ++FInvokers;
    FInvokeDone.wait(lock, [&] { return state->finished || FClosed; });
    // Notified under the lock: once it is released this worker no longer touches the loop.
    if (--FInvokers == 0)
        FInvokeDone.notify_all();
    lock.unlock();
    if (state->finished && state->failed)
        throw std::runtime_error(state->error);
}

bool EventLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done())
            return true;
        Task task;
        {
            std::unique_lock lock(FMutex);
            if (!FQueueChanged.wait_until(lock, deadline, [&] { return !FQueue.empty() || FClosed; }))
                return done();
            if (FClosed)
                return done();
            task = std::move(FQueue.front());
            FQueue.pop_front();
        }
        if (!task.invoked) {
            task.fn();
            continue;
        }
        bool failed = false;
        std::string error;
        try {
            task.fn();
        } catch (const std::exception& e) {
            failed = true;
            error = e.what();
        } catch (...) {
            failed = true;
            error = "unknown error";
        }
        std::lock_guard lock(FMutex);
        task.invoked->finished = true;
        task.invoked->failed = failed;
        task.invoked->error = std::move(error);
        FInvokeDone.notify_all();
    }
}

void EventLoop::close()
{
    std::deque<Task> dropped;
    {
        std::lock_guard lock(FMutex);
        FClosed = true;
        dropped.swap(FQueue);
    }
    FQueueChanged.notify_all();
    FInvokeDone.notify_all();
}
