#pragma once
#include "DeviceRecord.h"
#include "MainThread.h"
#include "QsComInfo.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Reports serial ports, USB devices and volumes that are plugged in or removed, from the
// udev monitor. Notifications are handled on the main thread when the monitor's fd is
// readable (HandleMonitorEvents); the slower look-ups of device details that follow an
// arrival are posted to the main thread, so the notification events are raised at once.
class TQsUsbDetector {
public:
    using TOnComDetect = std::function<void(TQsUsbDetector* Sender, const std::string& ComPort, int inout)>;
    using TOnVolumeDetect = std::function<void(TQsUsbDetector* Sender, const std::string& Volume, int inout)>;
    using TOnUSBDetect = std::function<void(TQsUsbDetector* Sender, const std::string& UsbName,
                                            const std::string& vid, const std::string& pid, int inout)>;
    using TOnNewComInfo =
        std::function<void(TQsUsbDetector* Sender, const std::vector<TQsComInfo>& QsComInfo, int count)>;
    using TOnNewVolInfo =
        std::function<void(TQsUsbDetector* Sender, const std::vector<TQsVolInfo>& QsVolInfo, int count)>;

    // Without a monitor the detector only lists.
    TQsUsbDetector(MainThread& mainThread, DeviceSource& source, std::unique_ptr<DeviceMonitor> monitor);
    ~TQsUsbDetector();
    TQsUsbDetector(const TQsUsbDetector&) = delete;
    TQsUsbDetector& operator=(const TQsUsbDetector&) = delete;


    // Watched by the owner's main loop; -1 without a monitor.
    int MonitorFd() const;
    // Handles the notifications waiting on the monitor (a bounded number per call, so a
    // flood of them cannot hold the main loop; the fd stays readable for the rest).
    void HandleMonitorEvents();

    // The port listing, one line per port with its number attached, sorted as text with
    // letter case ignored; WithNames adds the port's kind after the name. A port whose
    // name ends in no number is left out.
    void GetAvailableComPorts(std::vector<TComPortLine>& Ports, bool WithNames);
    // Fills QsComInfo with every serial port's record; returns their number.
    int GetAvailableComPortsEx();
    // Fills QsVolInfo with the volumes of every removable disk; returns their number.
    int GetAvailableVolumens();
    // Raises OnUsbDetect (arrival) when a USBasp programmer is plugged in.
    void CheckUSBasp();

    // The port of the last port notification.
    const std::string& ComPort() const { return FComPort; }
    int Ft232Rcount() const { return static_cast<int>(Ft232RList.size()); }

    std::vector<TQsComInfo> QsComInfo;    // from the last GetAvailableComPortsEx
    std::vector<TFT232RLIST> Ft232RList;  // FTDI chips seen, one per serial number
    std::vector<TQsVolInfo> QsVolInfo;    // from the last volume look-up
    // The USB serial number the maker's own USBasp board reports; other USBasp boards are clones.
    std::string MakerWebAddress;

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
    void AddFt232R(const TQsComInfo& info);
    std::string UsbAspName(const std::string& vid, const std::string& pid, const std::string& instance) const;
    bool IsArrivalName(const std::string& name) const;
    // Runs fn later on the main thread, unless the detector is gone by then.
    void PostDetectorInfo(std::function<void(TQsUsbDetector&)> fn);

    MainThread& FMain;
    DeviceSource& FSource;
    std::unique_ptr<DeviceMonitor> FMonitor;
    // Instances of the USB devices that arrived and have not been removed, in arrival order.
    std::vector<std::string> FLastArrivalAName;
    std::string FComPort;
    std::shared_ptr<TQsUsbDetector*> FSelf;
};
