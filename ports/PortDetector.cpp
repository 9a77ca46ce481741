#include "PortDetector.h"

#include "DeviceFacts.h"

#include <algorithm>

using namespace DeviceFacts;

namespace {

// Notifications handled per call before the main loop gets its turn again.
constexpr int maxEventsPerCall = 64;

// The port's kind starts at column 8 after short names, with at least one blank after long ones.
constexpr size_t kindColumn = 7;

int inoutOf(const DeviceRecord& device)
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

int PortDetector::MonitorFd() const { return FMonitor ? FMonitor->fd() : -1; }

void PortDetector::HandleMonitorEvents()
{
    if (!FMonitor)
        return;
    for (int i = 0; i < maxEventsPerCall; ++i) {
        const auto device = FMonitor->receive();
        if (!device)
            return;
        DeviceChange(*device);
    }
}

void PortDetector::DeviceChange(const DeviceRecord& device)
{
    const int inout = inoutOf(device);
    if (inout < 0)
        return;
    if (isSerialPort(device))
        PortChange(device, inout);
    else if (isVolume(device))
        VolumeChange(device, inout);
    else if (isUsbDevice(device))
        UsbChange(device, inout);
}

void PortDetector::PortChange(const DeviceRecord& device, int inout)
{
    FComPort = device.devNode;
    // A port that comes or goes may be a different chip next time: its entry is stale either way.
    const auto stale = std::find_if(Ft232RList.begin(), Ft232RList.end(),
                                    [&](const Ft232rRecord& entry) { return entry.sPort == FComPort; });
    if (stale != Ft232RList.end()) {
        *stale = Ft232RList.back();
        Ft232RList.pop_back();
    }
    if (OnComDetect)
        OnComDetect(this, FComPort, inout);
    // Details are only looked for when a USB device arrived before: a port without one
    // (a native UART, a Bluetooth pairing) has nothing more to tell.
    if (inout == 1 && !FLastArrivalAName.empty())
        PostDetectorInfo([port = FComPort](PortDetector& self) { self.GetNewComInfo(port); });
}

void PortDetector::VolumeChange(const DeviceRecord& device, int inout)
{
    if (OnVolumeDetect)
        OnVolumeDetect(this, device.devNode, inout);
    // The volume names its own USB device, so the look-up is for that one and not for
    // whichever device happened to arrive first.
    const std::string name = usbInstance(device);
    if (!name.empty() && IsArrivalName(name))
        PostDetectorInfo([name](PortDetector& self) { self.GetNewVolInfo(name); });
}

void PortDetector::UsbChange(const DeviceRecord& device, int inout)
{
    const std::string vid = usbVid(device);
    const std::string pid = usbPid(device);
    std::string instance = usbInstance(device);
    if (const std::string name = UsbAspName(vid, pid, instance); !name.empty())
        instance = name;
    if (inout == 1) {
        FLastArrivalAName.push_back(instance);
    } else {
        const auto found = std::find(FLastArrivalAName.begin(), FLastArrivalAName.end(), instance);
        if (found != FLastArrivalAName.end())
            FLastArrivalAName.erase(found);
    }
    if (OnUsbDetect)
        OnUsbDetect(this, instance, vid, pid, inout);
}

void PortDetector::GetNewComInfo(const std::string& port)
{
    for (const auto& device : serialPorts(FSource)) {
        if (device.devNode != port)
            continue;
        const std::string instance = usbInstance(device);
        if (instance.empty() || !IsArrivalName(instance))
            return;
        PortInfo info = comInfo(device);
        AddFt232R(info);
        if (OnNewComInfo)
            OnNewComInfo(this, {info}, 1);
        return;
    }
}

void PortDetector::GetNewVolInfo(const std::string& name)
{
    const auto onDevice = [&](const DeviceRecord& device) {
        return isRemovableDisk(device) && equalIgnoringCase(usbInstance(device), name);
    };
    const auto devices = FSource.devices("block");
    if (std::none_of(devices.begin(), devices.end(), onDevice))
        return;
    CollectVolumes(onDevice, name);
    if (OnNewVolInfo)
        OnNewVolInfo(this, VolumeInfos, static_cast<int>(VolumeInfos.size()));
}

int PortDetector::GetAvailableVolumes()
{
    CollectVolumes(isRemovableDisk, {});
    return static_cast<int>(VolumeInfos.size());
}

void PortDetector::CollectVolumes(const std::function<bool(const DeviceRecord&)>& wanted, const std::string& name)
{
    VolumeInfos.clear();
    for (const auto& device : FSource.devices("block")) {
        if (!isVolume(device) || !wanted(device))
            continue;
        VolumeInfo info = volInfo(device, FSource.freeSpace(device.devNode));
        if (!name.empty())
            info.PNPDeviceID = name;
        VolumeInfos.push_back(std::move(info));
    }
}

void PortDetector::GetAvailableComPorts(std::vector<PortLine>& Ports, bool WithNames)
{
    std::vector<PortLine> lines;
    for (const auto& device : serialPorts(FSource)) {
        const int number = portNumber(device.devNode);
        if (number < 0)
            continue;
        std::string text = device.devNode;
        if (WithNames)
            text += std::string(std::max<size_t>(1, kindColumn - std::min(kindColumn, text.size())), ' ') +
                    portKind(device);
        lines.push_back({std::move(text), number});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const PortLine& a, const PortLine& b) { return lessIgnoringCase(a.Text, b.Text); });
    Ports = std::move(lines);
}

int PortDetector::GetAvailableComPortsEx()
{
    PortInfos.clear();
    for (const auto& device : serialPorts(FSource)) {
        PortInfos.push_back(comInfo(device));
        AddFt232R(PortInfos.back());
    }
    return static_cast<int>(PortInfos.size());
}

void PortDetector::CheckUSBasp()
{
    bool found = false;
    bool makers = false;
    for (const auto& device : FSource.devices("usb")) {
        if (!isUsbDevice(device))
            continue;
        const std::string name = UsbAspName(usbVid(device), usbPid(device), usbInstance(device));
        found = found || !name.empty();
        makers = makers || name == "QLB-USBASP";
    }
    if (found && OnUsbDetect)
        OnUsbDetect(this, makers ? "QLB-USBASP" : "USBasp clone", "VID_16C0", "PID_05DC", 1);
}

void PortDetector::AddFt232R(const PortInfo& info)
{
    if (info.Chip.empty())
        return;
    const bool known = std::any_of(Ft232RList.begin(), Ft232RList.end(),
                                   [&](const Ft232rRecord& entry) { return entry.Serial == info.Serial; });
    if (!known)
        Ft232RList.push_back(info);
}

std::string PortDetector::UsbAspName(const std::string& vid, const std::string& pid, const std::string& instance) const
{
    if (vid != "VID_16C0" || pid != "PID_05DC")
        return {};
    return !MakerUsbSerial.empty() && equalIgnoringCase(instance, MakerUsbSerial) ? "QLB-USBASP" : "USBasp clone";
}

bool PortDetector::IsArrivalName(const std::string& name) const
{
    return std::any_of(FLastArrivalAName.begin(), FLastArrivalAName.end(),
                       [&](const std::string& arrived) { return equalIgnoringCase(arrived, name); });
}

void PortDetector::PostDetectorInfo(std::function<void(PortDetector&)> fn)
{
    FMain.post([self = std::weak_ptr<PortDetector*>(FSelf), fn = std::move(fn)] {
        if (const auto alive = self.lock())
            fn(**alive);
    });
}
