#pragma once
#include "DeviceRecord.h"
#include "MainThread.h"
#include "PortInfo.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Reports serial ports, USB devices and volumes that are plugged in or removed, from the
// udev monitor. Notifications are handled on the main thread when the monitor's fd is
// readable (HandleMonitorEvents); the slower look-ups of device details that follow an
// arrival are posted to the main thread, so the notification events are raised at once.
class PortDetector {
public:
    using TOnComDetect = std::function<void(PortDetector* Sender, const std::string& ComPort, int inout)>;
    using TOnVolumeDetect = std::function<void(PortDetector* Sender, const std::string& Volume, int inout)>;
    using TOnUSBDetect = std::function<void(PortDetector* Sender, const std::string& UsbName,
                                            const std::string& vid, const std::string& pid, int inout)>;
    using TOnNewComInfo =
        std::function<void(PortDetector* Sender, const std::vector<PortInfo>& PortInfos, int count)>;
    using TOnNewVolInfo =
        std::function<void(PortDetector* Sender, const std::vector<VolumeInfo>& VolumeInfos, int count)>;

    // Without a monitor the detector only lists.
    PortDetector(MainThread& mainThread, DeviceSource& source, std::unique_ptr<DeviceMonitor> monitor);
    ~PortDetector();
    PortDetector(const PortDetector&) = delete;
    PortDetector& operator=(const PortDetector&) = delete;


    bool HasMonitor() const { return FMonitor != nullptr; }
    // Watched by the owner's main loop; -1 without a monitor, or with one that has none
    // (the owner is then told of changes by the system's messages).
    int MonitorFd() const;
    // Handles the notifications waiting on the monitor (a bounded number per call, so a
    // flood of them cannot hold the main loop; the fd stays readable for the rest).
    void HandleMonitorEvents();

    // The port listing, one line per port with its number attached, sorted as text with
    // letter case ignored; WithNames adds the port's kind after the name. A port whose
    // name ends in no number is left out.
    void GetAvailableComPorts(std::vector<PortLine>& Ports, bool WithNames);
    // Fills PortInfos with every serial port's record; returns their number.
    int GetAvailableComPortsEx();
    // Fills VolumeInfos with the volumes of every removable disk; returns their number.
    int GetAvailableVolumes();
    // Raises OnUsbDetect (arrival) when a USBasp programmer is plugged in.
    void CheckUSBasp();

    // The port of the last port notification.
    const std::string& ComPort() const { return FComPort; }
    int Ft232Rcount() const { return static_cast<int>(Ft232RList.size()); }

    std::vector<PortInfo> PortInfos;    // from the last GetAvailableComPortsEx
    std::vector<Ft232rRecord> Ft232RList;  // FTDI chips seen, one per serial number
    std::vector<VolumeInfo> VolumeInfos;    // from the last volume look-up
    // The USB serial number the maker's own USBasp board reports; other USBasp boards are clones.
    std::string MakerUsbSerial;

    TOnComDetect OnComDetect;
    TOnVolumeDetect OnVolumeDetect;
    TOnUSBDetect OnUsbDetect;
    TOnNewComInfo OnNewComInfo;
    TOnNewVolInfo OnNewVolInfo;

private:
    void DeviceChange(const DeviceRecord& device);
    void PortChange(const DeviceRecord& device, int inout);
    void VolumeChange(const DeviceRecord& device, int inout);
    void UsbChange(const DeviceRecord& device, int inout);
    void GetNewComInfo(const std::string& port);
    void GetNewVolInfo(const std::string& name);
    void CollectVolumes(const std::function<bool(const DeviceRecord&)>& wanted, const std::string& name);
    void AddFt232R(const PortInfo& info);
    std::string UsbAspName(const std::string& vid, const std::string& pid, const std::string& instance) const;
    bool IsArrivalName(const std::string& name) const;
    // Runs fn later on the main thread, unless the detector is gone by then.
    void PostDetectorInfo(std::function<void(PortDetector&)> fn);

    MainThread& FMain;
    DeviceSource& FSource;
    std::unique_ptr<DeviceMonitor> FMonitor;
    // Instances of the USB devices that arrived and have not been removed, in arrival order.
    std::vector<std::string> FLastArrivalAName;
    std::string FComPort;
    std::shared_ptr<PortDetector*> FSelf;
};
