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

#include <atomic>
#include <iostream>

namespace {

std::atomic<bool> interrupted{false};

void onInterrupt(int) { interrupted = true; }

void watch(CommandRun& run, const CliOptions& options, Outcome& outcome, ProgressBar* bar)
{
    run.OnWriteProgressCmd = [bar](CommandRun*, int64_t progress, TTime atime, bool Failed) {
        if (bar && !Failed)
            bar->show(progress, atime);
    };
    run.OnWriteEnd = [bar](CommandRun*, TTime, bool) {
        if (bar)
            bar->finish();
    };
    run.OnReadProgress = [bar](CommandRun*, int64_t progress, TTime atime, bool) {
        if (bar)
            bar->show(progress, atime);
    };
    run.OnVerifyEnd = [bar](CommandRun*, uint32_t, TTime, bool) {
        if (bar)
            bar->finish();
    };
    run.OnReadEnd = [&outcome, &options, bar](CommandRun*, uint32_t address, const std::string& data, TTime,
                                               bool Failed) {
        if (bar)
            bar->finish();
        if (Failed)
            return;
        if (const auto error = ReadBackFile::save(options.readPath, address, data)) {
            outcome.saveFailed = true;
            std::cerr << *error << std::endl;
            return;
        }
        outcome.readSaved = true;
    };
    run.OnDisconnected = [bar](CommandRun*, TBootCmd, const std::string&, bool) {
        if (bar)
            bar->finish();
    };
    run.OnTerminate = [&outcome](CommandRun*, const RunResult& result) {
        // The log already shows a refused file; a link or target failure gets its reason.
        if (result.kind == RunResult::Kind::LinkFailed || result.kind == RunResult::Kind::TargetFailed)
            std::cerr << result.text << std::endl;
        outcome.result = result;
    };
}

int runCommand(const CliOptions& options)
{
    EventLoop loop;
    auto run = CommandRun::Create(loop);
    applySetup(*run, setupOf(options, options.targets.front()));
    Outcome outcome;
    ProgressBar bar(stderr);
    watch(*run, options, outcome, standardErrorIsTerminal() ? &bar : nullptr);
    // Log lines go after the handlers above, so a bar line is ended before them.
    RunLogLines::attach(*run, [](const std::string& line) { std::cout << line << std::endl; });

    run->Start();
    bool stopAsked = false;
    while (!loop.runUntil([&] { return outcome.result.has_value(); }, std::chrono::milliseconds(100))) {
        if (interrupted && !stopAsked) {
            run->SetThreadStop(true);
            stopAsked = true;
        }
    }
    return outcome.exitCode(options);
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
    // A long read must not end in a file that cannot be written.
    if (options->command == bcReadMemory)
        if (const auto error = ReadBackFile::checkWritable(options->readPath)) {
            for (const auto& line : RunLogLines::fileError(*error))
                std::cout << line << std::endl;
            return ExitCode::FileRefused;
        }
    callOnStopRequests(onInterrupt);
    if (options->targets.size() > 1)
        return runBatch(*options, interrupted);
    return runCommand(*options);
}
