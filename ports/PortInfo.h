#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One serial port with the facts of the device behind it.
struct PortInfo {
    std::string name;    // device node, "/dev/ttyUSB0"
    int number = -1;       // the number the node name ends in; -1 when it ends in none
    std::string portType; // the device's model text, or "Bluetooth"
    std::string vid;      // "VID_0403"; empty when not on USB
    std::string pid;      // "PID_6001"
    std::string serial;   // USB serial number, else the device instance
    std::string manufacturer;
    std::string chip;     // "FT232R", "FT231X" for the recognised FTDI chips, else empty

    bool operator==(const PortInfo&) const = default;
};

// The FTDI chips seen so far carry the same fields.
using Ft232rRecord = PortInfo;

// One mounted or mountable volume of a removable disk.
struct VolumeInfo {
    std::string deviceId;   // device node, "/dev/sdb1"
    int64_t freeSpace = -1; // bytes; -1 when not mounted
    std::string fileSystem; // "vfat"
    int64_t size = -1;      // bytes; -1 when unknown
    std::string volName;    // file system label
    std::string volSerial;  // file system UUID
    std::string fullName;    // the disk's vendor and model
    std::string pnpDeviceId; // the USB instance the look-up was made for

    bool operator==(const VolumeInfo&) const = default;
};

// One line of the detector's port listing, with its port number attached.
struct PortLine {
    std::string text;
    int port = -1;

    bool operator==(const PortLine&) const = default;
};
