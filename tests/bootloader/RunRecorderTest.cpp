// The wait for a run's end in the tests: bounded by the run's progress, not by its
// total time, so that a slow machine never fails a run that keeps going.
#include "ScriptedRun.h"
#include "TempPath.h"

#include <condition_variable>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A target whose flash takes its time (or never finishes) for each data block.
struct SlowFlash {
    std::mutex lock;
    std::condition_variable changed;
    bool stalled = false;          // blocks wait until released
    std::chrono::milliseconds perBlock{0};

    void write()
    {
        std::this_thread::sleep_for(perBlock); // a slow chip's pace, on the run's worker
        std::unique_lock guard(lock);
        changed.wait(guard, [this] { return !stalled; });
    }
    void release()
    {
        std::lock_guard guard(lock);
        stalled = false;
        changed.notify_all();
    }
};

class RunToEnd : public EngineScripted {
protected:
    std::shared_ptr<CommandRun> uploadTo(std::shared_ptr<SlowFlash> flash, size_t blocks)
    {
        const std::string path = tempPath("image.bin");
        std::ofstream(path, std::ios::binary) << std::string(blocks * 256, '\x42');
        auto run = makeRun(RunOperation::Upload);
        wire->onSend = [target = FakeTarget{}, flash](ScriptedWire& w, const std::string& frame) mutable {
            if (frame.size() > 256) // a data block: length, 256 bytes, checksum
                flash->write();
            target(w, frame);
        };
        run->setup().firmwarePath = path;
        run->setup().firmwareKind = ImageKind::Bin;
        run->setup().rawImageAddress = 0x08000000;
        return run;
    }
};

TEST_F(RunToEnd, ARunThatKeepsGoingMayTakeMuchLongerThanTheQuietLimit)
{
    auto flash = std::make_shared<SlowFlash>();
    flash->perBlock = 50ms;
    auto run = uploadTo(flash, 30); // 1.5 s of writing, each block well within the limit
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(recorder.runToEnd(loop, *run, 600ms)) << ::testing::PrintToString(recorder.events);
    EXPECT_GT(std::chrono::steady_clock::now() - started, 1200ms);
    EXPECT_EQ(recorder.events.back(), "disconnected ok");
}

TEST_F(RunToEnd, AStalledRunFailsOnceTheQuietLimitPassesWithoutAnEvent)
{
    auto flash = std::make_shared<SlowFlash>();
    flash->stalled = true;
    auto run = uploadTo(flash, 4);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(recorder.runToEnd(loop, *run, 300ms));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, 300ms);
    EXPECT_LT(waited, 5s);
    EXPECT_FALSE(recorder.terminated);
    // Let the run end before the test does.
    run->setThreadStop(true);
    flash->release();
    EXPECT_TRUE(loop.runUntil([&] { return recorder.terminated; }, 20s));
}

} // namespace
