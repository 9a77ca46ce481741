// One command run against the target, its log lines on stdout.
#include "BatchRun.h"
#include "CliOptions.h"
#include "CommandGroups.h"
#include "CommandRun.h"
#include "CommandRunSetup.h"
#include "Console.h"
#include "EventLoop.h"
#include "LinkSettings.h"
#include "ProgressBar.h"
#include "ReadBackFile.h"
#include "RunLogLines.h"
#include "UsageError.h"
#include "VisibleText.h"

#include <algorithm>
#include <atomic>
#include <iostream>

namespace {

std::atomic<bool> interrupted{false};

void onInterrupt(int) { interrupted = true; }

// The progress bar on a terminal (bar may be null), the read-back file, the outcome.
class SingleRunWatch : public RunObserver {
public:
    SingleRunWatch(const CliOptions& options, Outcome& outcome, ProgressBar* bar)
        : FOptions(options), FOutcome(outcome), FBar(bar)
    {
    }

    void blockWritten(int64_t percent, DayCount elapsed, bool failed) override
    {
        if (FBar && !failed)
            FBar->show(percent, elapsed);
    }
    void writeEnded(DayCount, bool) override { finishBar(); }
    void readProgress(int64_t percent, DayCount elapsed) override
    {
        if (FBar)
            FBar->show(percent, elapsed);
    }
    void verified(uint32_t, DayCount, bool, VerifyWay) override { finishBar(); }
    void readEnded(uint32_t address, const std::string& data, DayCount, bool failed) override
    {
        finishBar();
        if (failed)
            return;
        if (const auto error = ReadBackFile::save(FOptions.readPath, address, data)) {
            FOutcome.saveFailed = true;
            std::cerr << *error << std::endl;
            return;
        }
        FOutcome.readSaved = true;
    }
    void disconnected(const std::string&, bool) override { finishBar(); }
    void ended(const RunResult& result) override
    {
        // The log already shows a refused file; a link or target failure gets its reason,
        // and a stopped run says so.
        if (result.kind != RunResult::Kind::Ok && result.kind != RunResult::Kind::FileRefused)
            std::cerr << result.text << std::endl;
        FOutcome.result = result;
    }

private:
    void finishBar()
    {
        if (FBar)
            FBar->finish();
    }
    const CliOptions& FOptions;
    Outcome& FOutcome;
    ProgressBar* FBar;
};

// image: an upload's image when it was read already; station: its records and serial
// numbers, or null.
int runCommand(const CliOptions& options, std::shared_ptr<const FirmwareImage> image, const ProductionStation* station)
{
    EventLoop loop;
    RunSetup setup = setupOf(options, options.targets.front());
    setup.image = std::move(image);
    std::shared_ptr<RunObserver> record;
    if (station)
        station->equip(setup, visibleText(options.targets.front().name()), record);
    auto run = CommandRun::create(loop, setup);
    Outcome outcome;
    ProgressBar bar(stderr);
    run->addObserver(std::make_shared<SingleRunWatch>(options, outcome, standardErrorIsTerminal() ? &bar : nullptr));
    // Log lines go after the watch above, so a bar line is ended before them.
    run->addObserver(
        std::make_shared<RunLogLines::Writer>([](const std::string& line) { std::cout << line << std::endl; }));
    if (record)
        run->addObserver(record);

    run->start();
    // Asked again each time round: the run clears its stop when its thread starts, so a
    // Ctrl+C from before then would otherwise be lost.
    while (!loop.runUntil([&] { return outcome.result.has_value(); }, std::chrono::milliseconds(100)))
        if (interrupted)
            run->setThreadStop(true);
    if (station && station->recordFailed())
        return std::max(outcome.exitCode(options), static_cast<int>(ExitCode::FileRefused));
    return outcome.exitCode(options);
}

int refuseFile(const std::string& reason)
{
    for (const auto& line : RunLogLines::fileError(reason))
        std::cout << line << std::endl;
    return ExitCode::FileRefused;
}

} // namespace

int runMain(const std::vector<std::string>& args)
{
    std::string error;
    const auto options = parseCliOptions(args, error);
    if (!options) {
        return usageError(error);
    }
    if (options->help) {
        std::cout << cliUsage;
        return ExitCode::Success;
    }
    // Ctrl+C ends every wait from here on, the lock of a counter another station holds too.
    callOnStopRequests(onInterrupt);
    // A long read must not end in a file that cannot be written.
    if (options->command == RunOperation::Read)
        if (const auto unwritable = ReadBackFile::checkWritable(options->readPath))
            return refuseFile(*unwritable);
    // The image is read and accepted once, before any target is touched: a batch's runs
    // share it, and a record names it.
    const bool batch = options->targets.size() > 1;
    std::shared_ptr<const FirmwareImage> image;
    std::optional<ProductionStation> station;
    if (options->command == RunOperation::Upload && (batch || ProductionStation::wanted(*options))) {
        image = loadUploadImage(*options, error);
        if (!image)
            return refuseFile(error);
    }
    if (ProductionStation::wanted(*options)) {
        station = ProductionStation::open(*options, options->firmwarePath, *image,
                                          [] { return interrupted.load(); }, error);
        if (!station)
            return refuseFile(error);
    }
    const ProductionStation* equipment = station ? &*station : nullptr;
    if (batch)
        return runBatch(*options, image, equipment, interrupted);
    return runCommand(*options, image, equipment);
}
