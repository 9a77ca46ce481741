// Serial ports: "ports [--details]" lists them, "watch" reports their arrival and removal.
#include "CliOptions.h"
#include "CommandGroups.h"
#include "EventLoop.h"
#include "LibUdev.h"
#include "QsComPort.h"
#include "qs_usb_detector.h"
#include "UsageError.h"

#include <cerrno>
#include <csignal>
#include <iostream>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

const char* const portsUsage = R"(Usage: RoZevuvivuzuVEZ32-cli ports [--details]
       RoZevuvivuzuVEZ32-cli watch

  ports            the serial ports, one device node a line
  ports --details  one line a port, tab-separated: port, number, type, VID, PID, serial,
                   manufacturer, FTDI chip
  watch            a line for each serial port plugged in or removed, until Ctrl+C
)";


void printDetails(const TQsComInfo& info)
{
    std::cout << info.sPort << '\t' << info.iPort << '\t' << info.PortType << '\t' << info.VID << '\t' << info.PID
              << '\t' << info.Serial << '\t' << info.Manufacturer << '\t' << info.Chip << std::endl;
}

int listPorts(bool details)
{
    LibUdevSource source;
    if (details) {
        EventLoop loop;
        TQsUsbDetector detector(loop, source, nullptr);
        detector.GetAvailableComPortsEx();
        for (const auto& info : detector.QsComInfo)
            printDetails(info);
    } else {
        TQsComPort ports(source);
        for (const auto& name : ports.AvailableComPorts())
            std::cout << name << '\n';
    }
    return ExitCode::Success;
}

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
    TQsUsbDetector detector(loop, source, std::move(monitor));
    detector.OnComDetect = [](TQsUsbDetector*, const std::string& ComPort, int inout) {
        if (inout == 1)
            std::cout << "New Serial Port connected to PC: " << ComPort << std::endl;
        else
            std::cout << "Serial Port " << ComPort << " removed from PC!" << std::endl;
    };
    detector.OnNewComInfo = [](TQsUsbDetector*, const std::vector<TQsComInfo>& QsComInfo, int count) {
        for (int i = 0; i < count; ++i)
            printDetails(QsComInfo[static_cast<size_t>(i)]);
    };

    std::cout << "Watching serial ports; Ctrl+C stops." << std::endl;
    int exitCode = ExitCode::Success;
    for (;;) {
        pollfd fds[2] = {{detector.MonitorFd(), POLLIN, 0}, {signals, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            exitCode = ExitCode::TargetFailed;
            break;
        }
        if (fds[1].revents)
            break;
        if (fds[0].revents) {
            detector.HandleMonitorEvents();
            // The detail look-ups the notifications posted.
            loop.runUntil([] { return false; }, std::chrono::milliseconds(0));
        }
    }
    ::close(signals);
    return exitCode;
}

} // namespace

int portsMain(const std::vector<std::string>& args)
{
    const std::vector<std::string> options(args.begin() + 1, args.end());
    if (options.size() == 1 && (options[0] == "--help" || options[0] == "-h")) {
        std::cout << portsUsage;
        return ExitCode::Success;
    }
    if (args.front() == "watch")
        return options.empty() ? watchPorts() : usageError("watch takes no options", "ports");
    if (options.empty() || options == std::vector<std::string>{"--details"})
        return listPorts(!options.empty());
    return usageError("unknown option for ports: " + options[0], "ports");
}
