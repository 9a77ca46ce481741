#include "PortDetector.h"

#include "DeviceFacts.h"

#include <algorithm>

using namespace DeviceFacts;

namespace {

// Notifications handled per call before the main loop gets its turn again.
constexpr int maxEventsPerCall = 64;

// The port's kind starts at column 8 after short names, with at least one blank after long ones.
constexpr size_t kindColumn = 7;

int arrivalOf(const DeviceRecord& device)
{
    if (device.action == "add")
        return 1;
    if (device.action == "remove")
        return 0;
    return -1;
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
    const int arrival = arrivalOf(device);
    if (arrival < 0)
        return;
    if (isSerialPort(device))
        portChange(device, arrival);
    else if (isVolume(device))
        volumeChange(device, arrival);
    else if (isUsbDevice(device))
        usbChange(device, arrival);
}

void PortDetector::portChange(const DeviceRecord& device, int arrival)
{
    FComPort = device.devNode;
    // A port that comes or goes may be a different chip next time: its entry is stale either way.
    const auto stale = std::find_if(ft232rList.begin(), ft232rList.end(),
                                    [&](const Ft232rRecord& entry) { return entry.name == FComPort; });
    if (stale != ft232rList.end()) {
        *stale = ft232rList.back();
        ft232rList.pop_back();
    }
    if (onComDetect)
        onComDetect(this, FComPort, arrival);
    // Details are only looked for when a USB device arrived before: a port without one
    // (a native UART, a Bluetooth pairing) has nothing more to tell.
    if (arrival == 1 && !FLastArrivalAName.empty())
        postDetectorInfo([port = FComPort](PortDetector& self) { self.getNewComInfo(port); });
}

void PortDetector::volumeChange(const DeviceRecord& device, int arrival)
{
    if (onVolumeDetect)
        onVolumeDetect(this, device.devNode, arrival);
    // The volume names its own USB device, so the look-up is for that one and not for
    // whichever device happened to arrive first.
    const std::string name = usbInstance(device);
    if (!name.empty() && isArrivalName(name))
        postDetectorInfo([name](PortDetector& self) { self.getNewVolInfo(name); });
}

void PortDetector::usbChange(const DeviceRecord& device, int arrival)
{
    const std::string vid = usbVid(device);
    const std::string pid = usbPid(device);
    std::string instance = usbInstance(device);
    if (const std::string name = usbAspName(vid, pid, instance); !name.empty())
        instance = name;
    if (arrival == 1) {
        FLastArrivalAName.push_back(instance);
    } else {
        const auto found = std::find(FLastArrivalAName.begin(), FLastArrivalAName.end(), instance);
        if (found != FLastArrivalAName.end())
            FLastArrivalAName.erase(found);
    }
    if (onUsbDetect)
        onUsbDetect(this, instance, vid, pid, arrival);
}

void PortDetector::getNewComInfo(const std::string& port)
{
    for (const auto& device : serialPorts(FSource)) {
        if (device.devNode != port)
            continue;
        const std::string instance = usbInstance(device);
        if (instance.empty() || !isArrivalName(instance))
            return;
        PortInfo info = comInfo(device);
        addFt232r(info);
        if (onNewComInfo)
            onNewComInfo(this, {info}, 1);
        return;
    }
}

void PortDetector::getNewVolInfo(const std::string& name)
{
    const auto onDevice = [&](const DeviceRecord& device) {
        return isRemovableDisk(device) && equalIgnoringCase(usbInstance(device), name);
    };
    const auto devices = FSource.devices("block");
    if (std::none_of(devices.begin(), devices.end(), onDevice))
        return;
    collectVolumes(onDevice, name);
    if (onNewVolInfo)
        onNewVolInfo(this, volumeInfos, static_cast<int>(volumeInfos.size()));
}

int PortDetector::getAvailableVolumes()
{
    collectVolumes(isRemovableDisk, {});
    return static_cast<int>(volumeInfos.size());
}

void PortDetector::collectVolumes(const std::function<bool(const DeviceRecord&)>& wanted, const std::string& name)
{
    volumeInfos.clear();
    for (const auto& device : FSource.devices("block")) {
        if (!isVolume(device) || !wanted(device))
            continue;
        VolumeInfo info = volInfo(device, FSource.freeSpace(device.devNode));
        if (!name.empty())
            info.pnpDeviceId = name;
        volumeInfos.push_back(std::move(info));
    }
}

void PortDetector::getAvailableComPorts(std::vector<PortLine>& ports, bool withNames)
{
    std::vector<PortLine> lines;
    for (const auto& device : serialPorts(FSource)) {
        const int number = portNumber(device.devNode);
        if (number < 0)
            continue;
        std::string text = device.devNode;
        if (withNames)
            text += std::string(std::max<size_t>(1, kindColumn - std::min(kindColumn, text.size())), ' ') +
                    portKind(device);
        lines.push_back({std::move(text), number});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const PortLine& a, const PortLine& b) { return lessIgnoringCase(a.text, b.text); });
    ports = std::move(lines);
}

int PortDetector::getAvailableComPortsEx()
{
    portInfos.clear();
    for (const auto& device : serialPorts(FSource)) {
        portInfos.push_back(comInfo(device));
        addFt232r(portInfos.back());
    }
    return static_cast<int>(portInfos.size());
}

void PortDetector::checkUsbasp()
{
    bool found = false;
    bool makers = false;
    for (const auto& device : FSource.devices("usb")) {
        if (!isUsbDevice(device))
            continue;
        const std::string name = usbAspName(usbVid(device), usbPid(device), usbInstance(device));
        found = found || !name.empty();
        makers = makers || name == "QLB-USBASP";
    }
    if (found && onUsbDetect)
        onUsbDetect(this, makers ? "QLB-USBASP" : "USBasp clone", "VID_16C0", "PID_05DC", 1);
}

void PortDetector::addFt232r(const PortInfo& info)
{
    if (info.chip.empty())
        return;
    const bool known = std::any_of(ft232rList.begin(), ft232rList.end(),
                                   [&](const Ft232rRecord& entry) { return entry.serial == info.serial; });
    if (!known)
        ft232rList.push_back(info);
}

std::string PortDetector::usbAspName(const std::string& vid, const std::string& pid, const std::string& instance) const
{
    if (vid != "VID_16C0" || pid != "PID_05DC")
        return {};
    return !makerUsbSerial.empty() && equalIgnoringCase(instance, makerUsbSerial) ? "QLB-USBASP" : "USBasp clone";
}

bool PortDetector::isArrivalName(const std::string& name) const
{
    return std::any_of(FLastArrivalAName.begin(), FLastArrivalAName.end(),
                       [&](const std::string& arrived) { return equalIgnoringCase(arrived, name); });
}

void PortDetector::postDetectorInfo(std::function<void(PortDetector&)> fn)
{
    FMain.post([self = std::weak_ptr<PortDetector*>(FSelf), fn = std::move(fn)] {
        if (const auto alive = self.lock())
            fn(**alive);
    });
}
