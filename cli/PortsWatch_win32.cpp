#include "PortsWatch.h"

#include "CliOptions.h"
#include "Console.h"
#include "EventLoop.h"
#include "PortDetector.h"
#include "SystemDevices.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

namespace {

std::atomic<bool> stopRequested{false};

void onStop(int) { stopRequested = true; }

std::vector<PortInfo> currentPorts(PortDetector& detector)
{
    detector.GetAvailableComPortsEx();
    return detector.PortInfos;
}

bool listed(const std::vector<PortInfo>& ports, const std::string& name)
{
    return std::any_of(ports.begin(), ports.end(), [&](const PortInfo& p) { return p.sPort == name; });
}

} // namespace

// Windows sends arrival notices only to windows; a console program compares listings.
int watchPorts()
{
    callOnStopRequests(onStop);
    EventLoop loop;
    const auto source = makeSystemDeviceSource();
    PortDetector detector(loop, *source, nullptr);
    std::vector<PortInfo> before = currentPorts(detector);
    std::cout << "Watching serial ports; Ctrl+C stops." << std::endl;
    while (!stopRequested) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::vector<PortInfo> now = currentPorts(detector);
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
