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
// readable (handleMonitorEvents); the slower look-ups of device details that follow an
// arrival are posted to the main thread, so the notification events are raised at once.
class PortDetector {
public:
    using TOnComDetect = std::function<void(PortDetector* sender, const std::string& comPort, int arrival)>;
    using TOnVolumeDetect = std::function<void(PortDetector* sender, const std::string& volume, int arrival)>;
    using TOnUSBDetect = std::function<void(PortDetector* sender, const std::string& usbName,
                                            const std::string& vid, const std::string& pid, int arrival)>;
    using TOnNewComInfo =
        std::function<void(PortDetector* sender, const std::vector<PortInfo>& portInfos, int count)>;
    using TOnNewVolInfo =
        std::function<void(PortDetector* sender, const std::vector<VolumeInfo>& volumeInfos, int count)>;

    // Without a monitor the detector only lists.
    PortDetector(MainThread& mainThread, DeviceSource& source, std::unique_ptr<DeviceMonitor> monitor);
    ~PortDetector();
    PortDetector(const PortDetector&) = delete;
    PortDetector& operator=(const PortDetector&) = delete;


    bool hasMonitor() const { return FMonitor != nullptr; }
    // Watched by the owner's main loop; -1 without a monitor, or with one that has none
    // (the owner is then told of changes by the system's messages).
    int monitorFd() const;
    // Handles the notifications waiting on the monitor (a bounded number per call, so a
    // flood of them cannot hold the main loop; the fd stays readable for the rest).
    void handleMonitorEvents();

    // The port listing, one line per port with its number attached, sorted as text with
    // letter case ignored; withNames adds the port's kind after the name. A port whose
    // name ends in no number is left out.
    void getAvailableComPorts(std::vector<PortLine>& ports, bool withNames);
    // Fills portInfos with every serial port's record; returns their number.
    int getAvailableComPortsEx();
    // Fills volumeInfos with the volumes of every removable disk; returns their number.
    int getAvailableVolumes();
    // Raises onUsbDetect (arrival) when a USBasp programmer is plugged in.
    void checkUsbasp();

    // The port of the last port notification.
    const std::string& comPort() const { return FComPort; }
    int ft232rCount() const { return static_cast<int>(ft232rList.size()); }

    std::vector<PortInfo> portInfos;    // from the last getAvailableComPortsEx
    std::vector<Ft232rRecord> ft232rList;  // FTDI chips seen, one per serial number
    std::vector<VolumeInfo> volumeInfos;    // from the last volume look-up
    // The USB serial number the maker's own USBasp board reports; other USBasp boards are clones.
    std::string makerUsbSerial;

    TOnComDetect onComDetect;
    TOnVolumeDetect onVolumeDetect;
    TOnUSBDetect onUsbDetect;
    TOnNewComInfo onNewComInfo;
    TOnNewVolInfo onNewVolInfo;

private:
    void deviceChange(const DeviceRecord& device);
    void portChange(const DeviceRecord& device, int arrival);
    void volumeChange(const DeviceRecord& device, int arrival);
    void usbChange(const DeviceRecord& device, int arrival);
    void getNewComInfo(const std::string& port);
    void getNewVolInfo(const std::string& name);
    void collectVolumes(const std::function<bool(const DeviceRecord&)>& wanted, const std::string& name);
    void addFt232r(const PortInfo& info);
    std::string usbAspName(const std::string& vid, const std::string& pid, const std::string& instance) const;
    bool isArrivalName(const std::string& name) const;
    // Runs fn later on the main thread, unless the detector is gone by then.
    void postDetectorInfo(std::function<void(PortDetector&)> fn);

    MainThread& FMain;
    DeviceSource& FSource;
    std::unique_ptr<DeviceMonitor> FMonitor;
    // Instances of the USB devices that arrived and have not been removed, in arrival order.
    std::vector<std::string> FLastArrivalAName;
    std::string FComPort;
    std::shared_ptr<PortDetector*> FSelf;
};
