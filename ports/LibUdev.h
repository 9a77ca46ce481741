#pragma once
#include "DeviceRecord.h"

#include <memory>

struct udev;
struct udev_monitor;

struct UdevUnref {
    void operator()(udev* u) const;
};
struct UdevMonitorUnref {
    void operator()(udev_monitor* m) const;
};

// The device database of this machine, read through libudev.
class LibUdevSource : public DeviceSource {
public:
    LibUdevSource();

    std::vector<DeviceRecord> devices(const std::string& subsystem) override;

private:
    std::unique_ptr<udev, UdevUnref> FUdev;
};

// udev's notifications for the subsystems tty and usb, after udev has
// processed them (so the properties of the device are there).
class LibUdevMonitor : public DeviceMonitor {
public:
    // Throws std::runtime_error when the notifications cannot be received.
    LibUdevMonitor();

    int fd() const override;
    std::optional<DeviceRecord> receive() override;

private:
    std::unique_ptr<udev, UdevUnref> FUdev;
    std::unique_ptr<udev_monitor, UdevMonitorUnref> FMonitor;
};
