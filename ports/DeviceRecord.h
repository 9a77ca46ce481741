#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What udev tells about one device, copied out so that the listing and detection
// rules work on plain data (and can be fed records in tests).
struct DeviceRecord {
    std::string action;    // from the monitor: "add", "remove", ...; empty from a listing
    std::string subsystem; // "tty", "usb"
    std::string devType;   // "usb_device", "usb_interface"
    std::string sysName;   // "ttyUSB0", "1-1.2"
    std::string devNode;   // "/dev/ttyUSB0"
    std::string devPath;   // "/devices/pci0000:00/.../ttyUSB0/tty/ttyUSB0"
    std::string driver;    // driver of the nearest device up the tree that has one
    std::map<std::string, std::string> properties; // ID_VENDOR_ID, ID_SERIAL_SHORT, ...
    std::map<std::string, std::string> attributes; // sysfs "type" (serial core)
    // The USB device this one is or hangs off ("1-1.2") and its udev properties;
    // empty when the device is not on USB.
    std::string usbSysName;
    std::map<std::string, std::string> usbProperties;
};

// The device database: listings of one subsystem.
class DeviceSource {
public:
    virtual ~DeviceSource() = default;
    // The devices of one subsystem ("tty", "usb"); empty when the database cannot be read.
    virtual std::vector<DeviceRecord> devices(const std::string& subsystem) = 0;
};

// Arrival and removal notifications (subsystems tty and usb).
class DeviceMonitor {
public:
    virtual ~DeviceMonitor() = default;
    // Readable when a notification waits; a GUI watches it on its main loop.
    virtual int fd() const = 0;
    // The next waiting notification, or nothing when none waits. Never blocks.
    virtual std::optional<DeviceRecord> receive() = 0;
};
