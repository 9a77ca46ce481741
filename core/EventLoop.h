#pragma once
#include "MainThread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <string>
#include <memory>
#include <mutex>
#include <thread>

// Main-thread executor for programs without a GUI loop (command line, tests).
// The thread that constructs it is the main thread and pumps it with runUntil.
class EventLoop : public MainThread {
public:
    EventLoop();
    ~EventLoop() override;

    void post(std::function<void()> fn) override;
    // From the main thread itself the function runs at once. After close() it is dropped.
    // An exception thrown by fn comes back to the invoking thread as std::runtime_error
    // with its text.
    void invoke(std::function<void()> fn) override;

    // Runs queued work until done() holds or the limit passes; true when done() held.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

    // Ends the loop's service: queued and later work is dropped, waiting invokers are released.
    void close();

private:
    struct InvokeState {
        bool finished = false;
        bool failed = false;
        std::string error; // the handler's exception text; the exception itself stays on the main thread
    };
    struct Task {
        std::function<void()> fn;
        std::shared_ptr<InvokeState> invoked; // null for posted work
    };

    std::mutex FMutex;
    std::condition_variable FQueueChanged;
    std::condition_variable FInvokeDone;
    std::deque<Task> FQueue;
    std::thread::id FOwner;
    bool FClosed = false;
    int FInvokers = 0; // workers inside invoke: the loop outlives them
};
