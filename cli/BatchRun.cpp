// Many targets at once: one command run each, in parallel, their log lines prefixed
// with the target's name, a progress block on a terminal, and a table at the end.
#include "BatchRun.h"
#include "CommandRunSetup.h"
#include "Console.h"
#include "EventLoop.h"
#include "ModuleCommandTexts.h"
#include "RunLogLines.h"
#include "VisibleText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

namespace {

using Clock = std::chrono::steady_clock;

struct TargetState {
    std::string name; // as shown, escaped
    std::shared_ptr<CommandRun> run;
    Outcome outcome;
    std::string phase = "waiting";
    int percent = -1;
    std::string chipId;
    std::string skipped; // "3 of 4 sectors unchanged, skipped" when a re-flash of what changed left some
    Clock::time_point started;
    double seconds = 0;
    int exitCode = 0;
};

// One line per target at the bottom of a terminal, redrawn in place; log lines are
// written above it.
class ProgressBlock {
public:
    ProgressBlock(std::vector<TargetState>& targets, bool enabled) : FTargets(targets), FEnabled(enabled) {}

    void logLine(const std::string& line)
    {
        erase();
        std::cout << line << std::endl;
        draw();
    }
    void draw()
    {
        if (!FEnabled)
            return;
        for (const TargetState& t : FTargets) {
            std::fprintf(stderr, "\r\x1b[K%-24s %-10s", t.name.c_str(), t.phase.c_str());
            if (t.percent >= 0)
                std::fprintf(stderr, " %3d%%", t.percent);
            std::fputc('\n', stderr);
        }
        std::fflush(stderr);
        FDrawn = true;
    }
    void erase()
    {
        if (!FEnabled || !FDrawn)
            return;
        std::fprintf(stderr, "\x1b[%zuA\x1b[J", FTargets.size());
        std::fflush(stderr);
        FDrawn = false;
    }

private:
    std::vector<TargetState>& FTargets;
    bool FEnabled;
    bool FDrawn = false;
};

// A target's phase and percent in the block, its chip id and time for the table.
class TargetWatch : public RunObserver {
public:
    TargetWatch(TargetState& target, ProgressBlock& block) : FTarget(target), FBlock(block) {}

    void connecting() override { phase("linking"); }
    void connected() override { phase("connected"); }
    void chipId(const std::string&, const std::string& id, bool failed) override
    {
        if (!failed)
            FTarget.chipId = "0x" + id;
    }
    void unchangedSkipped(uint32_t unchanged, uint32_t total) override
    {
        FTarget.skipped = RunLogLines::unchangedText(unchanged, total);
    }
    void eraseStarted(StepFailure) override { phase("erasing"); }
    void blockWritten(int64_t percent, DayCount, bool) override { phase("writing", static_cast<int>(percent)); }
    void readProgress(int64_t percent, DayCount) override { phase("verifying", static_cast<int>(percent)); }
    void disconnected(const std::string&, bool failed) override
    {
        FTarget.seconds = std::chrono::duration<double>(Clock::now() - FTarget.started).count();
        phase(failed ? "failed" : "done");
    }
    void ended(const RunResult& result) override { FTarget.outcome.result = result; }

private:
    void phase(const char* name, int percent = -1)
    {
        FTarget.phase = name;
        FTarget.percent = percent;
        FBlock.erase();
        FBlock.draw();
    }
    TargetState& FTarget;
    ProgressBlock& FBlock;
};

void printTable(const std::vector<TargetState>& targets)
{
    size_t width = 6;
    for (const TargetState& t : targets)
        width = std::max(width, t.name.size());
    std::printf("\n%-*s  %-8s  %-7s  %s\n", static_cast<int>(width), "target", "chip id", "time", "result");
    for (const TargetState& t : targets) {
        char time[16];
        std::snprintf(time, sizeof time, "%.1f s", t.seconds);
        const std::string result = t.exitCode == ExitCode::Success
                                       ? (t.skipped.empty() ? "ok" : "ok, " + t.skipped)
                                       : "FAILED: " + (t.outcome.result ? t.outcome.result->text : "stopped");
        std::printf("%-*s  %-8s  %-7s  %s\n", static_cast<int>(width), t.name.c_str(),
                    t.chipId.empty() ? "-" : t.chipId.c_str(), time, result.c_str());
    }
    std::fflush(stdout);
}

} // namespace

int runBatch(const CliOptions& options, std::shared_ptr<const FirmwareImage> image, const ProductionStation* station,
             const std::atomic<bool>& interrupted)
{
    // Every module replies to this computer's port 8888: one socket takes them all.
    std::shared_ptr<ModuleReplyHub> hub;
    if (std::count_if(options.targets.begin(), options.targets.end(), [](const TargetLink& t) { return !t.isPort; }) > 1) {
        hub = std::make_shared<ModuleReplyHub>();
        std::string error;
        if (!hub->open(options.localIp == "0.0.0.0" ? "" : options.localIp,
                       static_cast<uint16_t>(std::stoi(ModuleCommandTexts::LocalDataPort)), error)) {
            std::cerr << error << std::endl;
            return ExitCode::LinkFailed;
        }
    }

    EventLoop loop;
    std::vector<TargetState> targets(options.targets.size());
    ProgressBlock block(targets, standardErrorIsTerminal());
    for (size_t i = 0; i < targets.size(); ++i) {
        TargetState& t = targets[i];
        // A bench's list may hold anything: no control character of a name reaches the terminal.
        t.name = visibleText(options.targets[i].name());
        RunSetup setup = setupOf(options, options.targets[i], hub);
        // Every run writes from the one image (the write blocks are views into it).
        setup.image = image;
        std::shared_ptr<RunObserver> record;
        if (station)
            station->equip(setup, t.name, record);
        t.run = CommandRun::create(loop, setup);
        t.run->addObserver(std::make_shared<TargetWatch>(t, block));
        if (record)
            t.run->addObserver(record);
        t.run->addObserver(std::make_shared<RunLogLines::Writer>(
            [&block, name = t.name](const std::string& line) { block.logLine(name + ": " + line); }));
    }
    for (TargetState& t : targets) {
        t.started = Clock::now();
        t.run->start();
    }
    block.draw();
    const auto allEnded = [&] {
        return std::all_of(targets.begin(), targets.end(), [](const TargetState& t) { return t.outcome.result.has_value(); });
    };
    // Asked again each time round: a run clears its stop when its thread starts, so a
    // Ctrl+C from before then would otherwise be lost.
    while (!loop.runUntil(allEnded, std::chrono::milliseconds(100)))
        if (interrupted)
            for (TargetState& t : targets)
                t.run->setThreadStop(true);
    block.erase();
    int worst = ExitCode::Success;
    for (TargetState& t : targets) {
        t.exitCode = t.outcome.exitCode(options);
        worst = std::max(worst, t.exitCode);
    }
    printTable(targets);
    if (station && station->recordFailed())
        worst = std::max(worst, ExitCode::FileRefused);
    return worst;
}
