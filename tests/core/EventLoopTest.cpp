#include "EventLoop.h"
#include "StopFlag.h"
#include "TimeFormat.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(EventLoop, InvokeRunsOnTheMainThreadAndWaits)
{
    EventLoop loop;
    const auto mainId = std::this_thread::get_id();
    std::vector<int> order;
    bool workerDone = false;
    std::thread worker([&] {
        loop.post([&] { order.push_back(1); });
        loop.invoke([&] {
            EXPECT_EQ(std::this_thread::get_id(), mainId);
            order.push_back(2);
        });
        // The invoke returned, so its effect is visible here.
        loop.post([&, seen = order.size()] {
            order.push_back(static_cast<int>(seen) * 10);
            workerDone = true;
        });
    });
    EXPECT_TRUE(loop.runUntil([&] { return workerDone; }, 5s));
    worker.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 20}));
}

TEST(EventLoop, InvokeCarriesTheHandlersExceptionToTheWorker)
{
    EventLoop loop;
    bool caught = false;
    bool done = false;
    std::thread worker([&] {
        try {
            loop.invoke([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
        loop.post([&] { done = true; });
    });
    EXPECT_TRUE(loop.runUntil([&] { return done; }, 5s));
    worker.join();
    EXPECT_TRUE(caught);
}

TEST(EventLoop, CloseReleasesAWaitingInvokerWithoutRunningIt)
{
    EventLoop loop;
    std::atomic<bool> ran{false};
    std::thread worker([&] { loop.invoke([&] { ran = true; }); });
    // Whether the worker has queued yet or not, close must release it.
    loop.close();
    worker.join();
    EXPECT_FALSE(ran);
}

TEST(EventLoop, CanBeDestroyedAsSoonAsItsLastInvokeHasRun)
{
    auto loop = std::make_unique<EventLoop>();
    EventLoop* shared = loop.get();
    bool ran = false;
    std::thread worker([shared, &ran] { shared->invoke([&ran] { ran = true; }); });
    EXPECT_TRUE(loop->runUntil([&] { return ran; }, 5s));
    // The invoker may not have woken from its wait yet: the loop must wait for it.
    loop.reset();
    worker.join();
}

TEST(StopFlag, CutsAPauseShort)
{
    StopFlag stop;
    std::thread setter([&] { stop.set(); });
    EXPECT_TRUE(stop.waitFor(60000));
    setter.join();
    stop.clear();
    EXPECT_FALSE(stop.waitFor(1));
}

TEST(TimeFormat, RendersDaysAsHoursMinutesSecondsMilliseconds)
{
    const double ms = 1.0 / 86400000.0;
    EXPECT_EQ(formatHhNnSsZzz(0), "00:00:00.000");
    EXPECT_EQ(formatHhNnSsZzz(3723004 * ms), "01:02:03.004");
    EXPECT_EQ(formatHhNnSsZzz(1.0 + 5 * ms), "00:00:00.005"); // a day or more wraps
    EXPECT_EQ(formatHhNnSsZzz(toDayCount(std::chrono::milliseconds(1500))), "00:00:01.500");
}

} // namespace
