// Command-line front end: one command run, its log lines on stdout.
#include "CliOptions.h"
#include "EventLoop.h"
#include "MyThreadU.h"
#include "RunLogLines.h"

#include <atomic>
#include <csignal>
#include <iostream>

namespace {

std::atomic<bool> interrupted{false};

void onInterrupt(int) { interrupted = true; }

int runCommand(const CliOptions& options)
{
    EventLoop loop;
    auto run = TMyThread::Create(loop);
    run->SetComPort(options.port);
    run->SetBaudRate(options.baud);
    run->SetisUart(options.isUart);
    run->SetUDPLocalHostIP(options.localIP);
    run->SetRemoteIP(options.remoteIP);
    run->SetRemotePort(options.remotePort);
    run->SetCurrentCMD(options.command);

    bool linkFailed = false;
    bool failed = false;
    bool terminated = false;
    run->OnComPortStatus = [&](TMyThread*, const std::string&, TBootCmd, int32_t LastError,
                               const std::string& LastErrorDesc) {
        if (LastError > 0) {
            linkFailed = true;
            std::cerr << LastErrorDesc << std::endl;
        }
    };
    run->OnDisconnected = [&](TMyThread*, TBootCmd, const std::string& LastErrorDesc, bool Timeout) {
        failed = Timeout;
        if (Timeout && !linkFailed && !LastErrorDesc.empty())
            std::cerr << LastErrorDesc << std::endl;
    };
    run->OnTerminate = [&](TMyThread*) { terminated = true; };
    RunLogLines::attach(*run, [](const std::string& line) { std::cout << line << std::endl; });

    run->Start();
    bool stopAsked = false;
    while (!loop.runUntil([&] { return terminated; }, std::chrono::milliseconds(100))) {
        if (interrupted && !stopAsked) {
            run->SetThreadStop(true);
            stopAsked = true;
        }
    }
    if (linkFailed)
        return ExitCode::LinkFailed;
    return failed || stopAsked ? ExitCode::TargetFailed : ExitCode::Success;
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = parseCliOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "RoZevuvivuzuVEZ32-cli: " << error << "\n\n" << cliUsage;
        return ExitCode::Usage;
    }
    if (options->help) {
        std::cout << cliUsage;
        return ExitCode::Success;
    }
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    return runCommand(*options);
}
