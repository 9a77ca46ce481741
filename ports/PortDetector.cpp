#include "PortDetector.h"

#include "DeviceFacts.h"

#include <algorithm>
#include <optional>

using namespace DeviceFacts;

namespace {

// Notifications handled per call before the main loop gets its turn again.
constexpr int maxEventsPerCall = 64;

std::optional<PortObserver::Change> changeOf(const DeviceRecord& device)
{
    if (device.action == "add")
        return PortObserver::Change::Arrived;
    if (device.action == "remove")
        return PortObserver::Change::Removed;
    return std::nullopt;
}

} // namespace

PortDetector::PortDetector(MainThread& mainThread, DeviceSource& source, std::unique_ptr<DeviceMonitor> monitor)
    : FMain(mainThread), FSource(source), FMonitor(std::move(monitor)), FSelf(std::make_shared<PortDetector*>(this))
{
}

PortDetector::~PortDetector() = default;

int PortDetector::monitorFd() const { return FMonitor ? FMonitor->fd() : -1; }

void PortDetector::handleMonitorEvents()
{
    if (!FMonitor)
        return;
    for (int i = 0; i < maxEventsPerCall; ++i) {
        const auto device = FMonitor->receive();
        if (!device)
            return;
        deviceChange(*device);
    }
}

void PortDetector::deviceChange(const DeviceRecord& device)
{
    const auto change = changeOf(device);
    if (!change)
        return;
    if (isSerialPort(device))
        portChange(device, *change);
    else if (isUsbDevice(device))
        usbChange(device, *change);
}

void PortDetector::portChange(const DeviceRecord& device, PortObserver::Change change)
{
    if (FObserver)
        FObserver->portChanged(device.devNode, change);
    // Details are only looked for when a USB device arrived before: a port without one
    // (a native UART, a Bluetooth pairing) has nothing more to tell.
    if (change == PortObserver::Change::Arrived && !FArrivedUsbDevices.empty())
        postDetectorInfo([port = device.devNode](PortDetector& self) { self.readPortDetails(port); });
}

void PortDetector::usbChange(const DeviceRecord& device, PortObserver::Change change)
{
    const std::string instance = usbInstance(device);
    if (change == PortObserver::Change::Arrived) {
        FArrivedUsbDevices.push_back(instance);
    } else {
        const auto found = std::find(FArrivedUsbDevices.begin(), FArrivedUsbDevices.end(), instance);
        if (found != FArrivedUsbDevices.end())
            FArrivedUsbDevices.erase(found);
    }
}

void PortDetector::readPortDetails(const std::string& port)
{
    for (const auto& device : serialPorts(FSource)) {
        if (device.devNode != port)
            continue;
        const std::string instance = usbInstance(device);
        if (!instance.empty() && arrivedSinceStart(instance) && FObserver)
            FObserver->portDetailsRead(comInfo(device));
        return;
    }
}

std::vector<PortInfo> PortDetector::portDetails() const
{
    std::vector<PortInfo> details;
    for (const auto& device : serialPorts(FSource))
        details.push_back(comInfo(device));
    return details;
}

bool PortDetector::arrivedSinceStart(const std::string& usbInstance) const
{
    return std::any_of(FArrivedUsbDevices.begin(), FArrivedUsbDevices.end(),
                       [&](const std::string& arrived) { return equalIgnoringCase(arrived, usbInstance); });
}

void PortDetector::postDetectorInfo(std::function<void(PortDetector&)> fn)
{
    FMain.post([self = std::weak_ptr<PortDetector*>(FSelf), fn = std::move(fn)] {
        if (const auto alive = self.lock())
            fn(**alive);
    });
}
