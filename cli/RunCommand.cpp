// One command run against the target, its log lines on stdout.
#include "CliOptions.h"
#include "CommandGroups.h"
#include "EventLoop.h"
#include "LinkSettings.h"
#include "MyThreadU.h"
#include "ProgressBar.h"
#include "ReadBackFile.h"
#include "RunLogLines.h"
#include "UsageError.h"

#include <atomic>
#include <csignal>
#include <iostream>
#include <unistd.h>

namespace {

constexpr int64_t flashStart = 0x08000000;

std::atomic<bool> interrupted{false};

void onInterrupt(int) { interrupted = true; }

// What the run's events said about its outcome.
struct Outcome {
    bool fileRefused = false;
    bool linkFailed = false;
    bool writeCompleted = false;
    bool readSaved = false;
    bool saveFailed = false;
    bool failed = false;
    bool terminated = false;

    int exitCode(const CliOptions& options, bool stopped) const
    {
        if (fileRefused || saveFailed)
            return ExitCode::FileRefused;
        if (linkFailed)
            return ExitCode::LinkFailed;
        if (failed || stopped || (options.command == bcWriteMemory && !writeCompleted) ||
            (options.command == bcReadMemory && !readSaved))
            return ExitCode::TargetFailed;
        return ExitCode::Success;
    }
};

LinkSettings linkSettingsOf(const CliOptions& options)
{
    LinkSettings link;
    link.kind = options.isUart ? LinkSettings::Kind::Serial : LinkSettings::Kind::BridgeModule;
    link.port = options.port;
    link.baud = options.baud;
    link.bootLines = options.bootLines;
    link.localIp = options.localIP;
    link.remoteIp = options.remoteIP;
    link.remotePort = options.remotePort;
    return link;
}

void configure(TMyThread& run, const CliOptions& options)
{
    run.SetLinkFactory(makeLinkFactory(linkSettingsOf(options)));
    const bool go = options.command == bcGo;
    const bool upload = options.command == bcWriteMemory;
    run.SetWsadRestartAddress(go && options.address ? *options.address : flashStart);
    run.SetWsadAddressStart(upload && options.address ? *options.address : flashStart);
    run.SetGoAddress(options.goAddress);
    run.SetImageKind(options.firmwareKind);
    run.SetWsadPAthName(options.firmwarePath);
    run.SetAutoStart(options.autoStart);
    run.SetVerify(options.verify);
    run.SetReadAddress(options.command == bcReadMemory ? options.address : std::nullopt);
    run.SetErasePages(options.pages);
    run.SetUnprotectBeforeUpload(options.unprotectFirst);
    run.SetProtectSectors(std::vector<uint16_t>(options.pages.begin(), options.pages.end()));
    run.SetReadLength(options.readLength);
    run.SetCurrentCMD(options.command);
}

void watch(TMyThread& run, const CliOptions& options, Outcome& outcome, ProgressBar* bar)
{
    run.OnFileError = [&outcome](TMyThread*, const std::string&) { outcome.fileRefused = true; };
    run.OnComPortStatus = [&outcome](TMyThread*, const std::string&, TBootCmd, int32_t LastError,
                              const std::string& LastErrorDesc) {
        if (LastError > 0) {
            outcome.linkFailed = true;
            std::cerr << LastErrorDesc << std::endl;
        }
    };
    run.OnWriteProgressCmd = [bar](TMyThread*, int64_t progress, TTime atime, bool Timeout) {
        if (bar && !Timeout)
            bar->show(progress, atime);
    };
    run.OnWriteEnd = [&outcome, bar](TMyThread*, TTime, bool Timeout) {
        if (bar)
            bar->finish();
        outcome.writeCompleted = !Timeout;
    };
    run.OnReadProgress = [bar](TMyThread*, int64_t progress, TTime atime, bool) {
        if (bar)
            bar->show(progress, atime);
    };
    run.OnVerifyEnd = [bar](TMyThread*, uint32_t, TTime, bool) {
        if (bar)
            bar->finish();
    };
    run.OnReadEnd = [&outcome, &options, bar](TMyThread*, uint32_t address, const std::string& data, TTime,
                                               bool Timeout) {
        if (bar)
            bar->finish();
        if (Timeout)
            return;
        if (const auto error = ReadBackFile::save(options.readPath, address, data)) {
            outcome.saveFailed = true;
            std::cerr << *error << std::endl;
            return;
        }
        outcome.readSaved = true;
    };
    run.OnDisconnected = [&outcome, bar](TMyThread*, TBootCmd, const std::string& LastErrorDesc, bool Timeout) {
        if (bar)
            bar->finish();
        outcome.failed = Timeout;
        if (Timeout && !outcome.linkFailed && !outcome.fileRefused && !LastErrorDesc.empty())
            std::cerr << LastErrorDesc << std::endl;
    };
    run.OnTerminate = [&outcome](TMyThread*) { outcome.terminated = true; };
}

int runCommand(const CliOptions& options)
{
    EventLoop loop;
    auto run = TMyThread::Create(loop);
    configure(*run, options);
    Outcome outcome;
    ProgressBar bar(stderr);
    watch(*run, options, outcome, ::isatty(STDERR_FILENO) ? &bar : nullptr);
    // Log lines go after the handlers above, so a bar line is ended before them.
    RunLogLines::attach(*run, [](const std::string& line) { std::cout << line << std::endl; });

    run->Start();
    bool stopAsked = false;
    while (!loop.runUntil([&] { return outcome.terminated; }, std::chrono::milliseconds(100))) {
        if (interrupted && !stopAsked) {
            run->SetThreadStop(true);
            stopAsked = true;
        }
    }
    return outcome.exitCode(options, stopAsked);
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
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    // A closed terminal or pipe stops the run cleanly instead of killing it mid-write.
    std::signal(SIGHUP, onInterrupt);
    std::signal(SIGPIPE, SIG_IGN);
    return runCommand(*options);
}
