#pragma once
#include "DeviceRecord.h"
#include "MainThread.h"
#include "PortInfo.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What a port detector reports, always on the main thread.
class PortObserver {
public:
    enum class Change { Arrived, Removed };

    virtual ~PortObserver() = default;
    virtual void portChanged(const std::string& port, Change change) = 0;
    // The details of a port on a USB device that has just arrived, once they can be read.
    virtual void portDetailsRead(const PortInfo&) {}
};

// Reports serial ports that are plugged in or removed, from the udev monitor.
// Notifications are handled on the main thread when the monitor's fd is readable
// (handleMonitorEvents); the slower look-up of a port's details that follows an
// arrival is posted to the main thread, so the change itself is reported at once.
class PortDetector {
public:
    // Without a monitor the detector only lists.
    PortDetector(MainThread& mainThread, DeviceSource& source, std::unique_ptr<DeviceMonitor> monitor);
    ~PortDetector();
    PortDetector(const PortDetector&) = delete;
    PortDetector& operator=(const PortDetector&) = delete;

    // Null: changes are handled and reported to nobody.
    void setObserver(PortObserver* observer) { FObserver = observer; }

    bool hasMonitor() const { return FMonitor != nullptr; }
    // Watched by the owner's main loop; -1 without a monitor, or with one that has none
    // (the owner is then told of changes by the system's messages).
    int monitorFd() const;
    // Handles the notifications waiting on the monitor (a bounded number per call, so a
    // flood of them cannot hold the main loop; the fd stays readable for the rest).
    void handleMonitorEvents();

    // Every serial port's record, sorted by device node.
    std::vector<PortInfo> portDetails() const;

private:
    void deviceChange(const DeviceRecord& device);
    void portChange(const DeviceRecord& device, PortObserver::Change change);
    void usbChange(const DeviceRecord& device, PortObserver::Change change);
    void readPortDetails(const std::string& port);
    bool arrivedSinceStart(const std::string& usbInstance) const;
    // Runs fn later on the main thread, unless the detector is gone by then.
    void postDetectorInfo(std::function<void(PortDetector&)> fn);

    MainThread& FMain;
    DeviceSource& FSource;
    std::unique_ptr<DeviceMonitor> FMonitor;
    PortObserver* FObserver = nullptr;
    // Instances of the USB devices that arrived and have not been removed, in arrival order.
    std::vector<std::string> FArrivedUsbDevices;
    std::shared_ptr<PortDetector*> FSelf;
};
