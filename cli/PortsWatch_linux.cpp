#include "PortsWatch.h"

#include "CliOptions.h"
#include "EventLoop.h"
#include "LibUdev.h"
#include "PortDetector.h"

#include <cerrno>
#include <csignal>
#include <iostream>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

class PortsPrinter : public PortObserver {
public:
    void portChanged(const std::string& port, Change change) override
    {
        if (change == Change::Arrived)
            std::cout << "New Serial Port connected to PC: " << port << std::endl;
        else
            std::cout << "Serial Port " << port << " removed from PC!" << std::endl;
    }
    void portDetailsRead(const PortInfo& info) override { printPortDetails(info); }
};

} // namespace

int watchPorts()
{
    // The stop signals are read from a descriptor, so the wait for them and for udev is one poll.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    if (::sigprocmask(SIG_BLOCK, &stopSignals, nullptr) != 0)
        return ExitCode::TargetFailed;
    const int signals = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (signals < 0)
        return ExitCode::TargetFailed;

    EventLoop loop;
    LibUdevSource source;
    std::unique_ptr<DeviceMonitor> monitor;
    try {
        monitor = std::make_unique<LibUdevMonitor>();
    } catch (const std::runtime_error& e) {
        std::cerr << "RoZevuvivuzuVEZ32-cli: " << e.what() << std::endl;
        ::close(signals);
        return ExitCode::LinkFailed;
    }
    PortDetector detector(loop, source, std::move(monitor));
    PortsPrinter printer;
    detector.setObserver(&printer);

    std::cout << "Watching serial ports; Ctrl+C stops." << std::endl;
    int exitCode = ExitCode::Success;
    for (;;) {
        pollfd fds[2] = {{detector.monitorFd(), POLLIN, 0}, {signals, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            exitCode = ExitCode::TargetFailed;
            break;
        }
        if (fds[1].revents)
            break;
        if (fds[0].revents) {
            detector.handleMonitorEvents();
            // The detail look-ups the notifications posted.
            loop.runUntil([] { return false; }, std::chrono::milliseconds(0));
        }
    }
    ::close(signals);
    return exitCode;
}

