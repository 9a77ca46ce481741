#include "qs_usb_detector.h"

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

TQsUsbDetector::TQsUsbDetector(MainThread& mainThread, DeviceSource& source, std::unique_ptr<DeviceMonitor> monitor)
    : FMain(mainThread), FSource(source), FMonitor(std::move(monitor)), FSelf(std::make_shared<TQsUsbDetector*>(this))
{
}

TQsUsbDetector::~TQsUsbDetector() = default;

int TQsUsbDetector::MonitorFd() const { return FMonitor ? FMonitor->fd() : -1; }

void TQsUsbDetector::HandleMonitorEvents()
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

void TQsUsbDetector::DeviceChange(const DeviceRecord& device)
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

void TQsUsbDetector::PortChange(const DeviceRecord& device, int inout)
{
    FComPort = device.devNode;
    // A port that comes or goes may be a different chip next time: its entry is stale either way.
    const auto stale = std::find_if(Ft232RList.begin(), Ft232RList.end(),
                                    [&](const TFT232RLIST& entry) { return entry.sPort == FComPort; });
    if (stale != Ft232RList.end()) {
        *stale = Ft232RList.back();
        Ft232RList.pop_back();
    }
    if (OnComDetect)
        OnComDetect(this, FComPort, inout);
    // Details are only looked for when a USB device arrived before: a port without one
    // (a native UART, a Bluetooth pairing) has nothing more to tell.
    if (inout == 1 && !FLastArrivalAName.empty())
        PostDetectorInfo([port = FComPort](TQsUsbDetector& self) { self.GetNewComInfo(port); });
}

void TQsUsbDetector::VolumeChange(const DeviceRecord& device, int inout)
{
    if (OnVolumeDetect)
        OnVolumeDetect(this, device.devNode, inout);
    // The volume names its own USB device, so the look-up is for that one and not for
    // whichever device happened to arrive first.
    const std::string name = usbInstance(device);
    if (!name.empty() && IsArrivalName(name))
        PostDetectorInfo([name](TQsUsbDetector& self) { self.GetNewVolInfo(name); });
}

void TQsUsbDetector::UsbChange(const DeviceRecord& device, int inout)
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

void TQsUsbDetector::GetNewComInfo(const std::string& port)
{
    for (const auto& device : serialPorts(FSource)) {
        if (device.devNode != port)
            continue;
        const std::string instance = usbInstance(device);
        if (instance.empty() || !IsArrivalName(instance))
            return;
        TQsComInfo info = comInfo(device);
        AddFt232R(info);
        if (OnNewComInfo)
            OnNewComInfo(this, {info}, 1);
        return;
    }
}

void TQsUsbDetector::GetNewVolInfo(const std::string& name)
{
    const auto onDevice = [&](const DeviceRecord& device) {
        return isRemovableDisk(device) && equalIgnoringCase(usbInstance(device), name);
    };
    const auto devices = FSource.devices("block");
    if (std::none_of(devices.begin(), devices.end(), onDevice))
        return;
    CollectVolumes(onDevice, name);
    if (OnNewVolInfo)
        OnNewVolInfo(this, QsVolInfo, static_cast<int>(QsVolInfo.size()));
}

int TQsUsbDetector::GetAvailableVolumens()
{
    CollectVolumes(isRemovableDisk, {});
    return static_cast<int>(QsVolInfo.size());
}

void TQsUsbDetector::CollectVolumes(const std::function<bool(const DeviceRecord&)>& wanted, const std::string& name)
{
    QsVolInfo.clear();
    for (const auto& device : FSource.devices("block")) {
        if (!isVolume(device) || !wanted(device))
            continue;
        TQsVolInfo info = volInfo(device, FSource.freeSpace(device.devNode));
        if (!name.empty())
            info.PNPDeviceID = name;
        QsVolInfo.push_back(std::move(info));
    }
}

void TQsUsbDetector::GetAvailableComPorts(std::vector<TComPortLine>& Ports, bool WithNames)
{
    std::vector<TComPortLine> lines;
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
                     [](const TComPortLine& a, const TComPortLine& b) { return lessIgnoringCase(a.Text, b.Text); });
    Ports = std::move(lines);
}

int TQsUsbDetector::GetAvailableComPortsEx()
{
    QsComInfo.clear();
    for (const auto& device : serialPorts(FSource)) {
        QsComInfo.push_back(comInfo(device));
        AddFt232R(QsComInfo.back());
    }
    return static_cast<int>(QsComInfo.size());
}

void TQsUsbDetector::CheckUSBasp()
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

void TQsUsbDetector::AddFt232R(const TQsComInfo& info)
{
    if (info.Chip.empty())
        return;
    const bool known = std::any_of(Ft232RList.begin(), Ft232RList.end(),
                                   [&](const TFT232RLIST& entry) { return entry.Serial == info.Serial; });
    if (!known)
        Ft232RList.push_back(info);
}

std::string TQsUsbDetector::UsbAspName(const std::string& vid, const std::string& pid, const std::string& instance) const
{
    if (vid != "VID_16C0" || pid != "PID_05DC")
        return {};
    return !MakerWebAddress.empty() && equalIgnoringCase(instance, MakerWebAddress) ? "QLB-USBASP" : "USBasp clone";
}

bool TQsUsbDetector::IsArrivalName(const std::string& name) const
{
    return std::any_of(FLastArrivalAName.begin(), FLastArrivalAName.end(),
                       [&](const std::string& arrived) { return equalIgnoringCase(arrived, name); });
}

void TQsUsbDetector::PostDetectorInfo(std::function<void(TQsUsbDetector&)> fn)
{
    FMain.post([self = std::weak_ptr<TQsUsbDetector*>(FSelf), fn = std::move(fn)] {
        if (const auto alive = self.lock())
            fn(**alive);
    });
}
