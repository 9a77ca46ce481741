#include "PortsWatch.h"

#include "CliOptions.h"
#include "Console.h"
#include "EventLoop.h"
#include "SystemDevices.h"
#include "qs_usb_detector.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

namespace {

std::atomic<bool> stopRequested{false};

void onStop(int) { stopRequested = true; }

std::vector<TQsComInfo> currentPorts(TQsUsbDetector& detector)
{
    detector.GetAvailableComPortsEx();
    return detector.QsComInfo;
}

bool listed(const std::vector<TQsComInfo>& ports, const std::string& name)
{
    return std::any_of(ports.begin(), ports.end(), [&](const TQsComInfo& p) { return p.sPort == name; });
}

} // namespace

// Windows sends arrival notices only to windows; a console program compares listings.
int watchPorts()
{
    callOnStopRequests(onStop);
    EventLoop loop;
    const auto source = makeSystemDeviceSource();
    TQsUsbDetector detector(loop, *source, nullptr);
    std::vector<TQsComInfo> before = currentPorts(detector);
    std::cout << "Watching serial ports; Ctrl+C stops." << std::endl;
    while (!stopRequested) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::vector<TQsComInfo> now = currentPorts(detector);
        for (const auto& port : now)
            if (!listed(before, port.sPort)) {
                std::cout << "New Serial Port connected to PC: " << port.sPort << std::endl;
                printPortDetails(port);
            }
        for (const auto& port : before)
            if (!listed(now, port.sPort))
                std::cout << "Serial Port " << port.sPort << " removed from PC!" << std::endl;
        before = now;
    }
    return ExitCode::Success;
}
