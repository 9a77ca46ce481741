#include "PortsWatch.h"

#include "CliOptions.h"
#include "Console.h"
#include "DeviceFacts.h"
#include "PortListMonitor.h"
#include "SystemDevices.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

namespace {

std::atomic<bool> stopRequested{false};

void onStop(int) { stopRequested = true; }

} // namespace

// Windows sends arrival notices only to windows; a console program compares listings.
int watchPorts()
{
    callOnStopRequests(onStop);
    const auto source = makeSystemDeviceSource();
    PortListMonitor monitor(*source);
    std::cout << "Watching serial ports; Ctrl+C stops." << std::endl;
    while (!stopRequested) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        while (const auto change = monitor.receive()) {
            if (!DeviceFacts::isSerialPort(*change))
                continue;
            if (change->action == "add") {
                std::cout << "New Serial Port connected to PC: " << change->devNode << std::endl;
                printPortDetails(DeviceFacts::comInfo(*change));
            } else {
                std::cout << "Serial Port " << change->devNode << " removed from PC!" << std::endl;
            }
        }
    }
    return ExitCode::Success;
}
