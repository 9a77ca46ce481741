#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One serial port with the facts of the device behind it.
struct PortInfo {
    std::string sPort;    // device node, "/dev/ttyUSB0"
    int iPort = -1;       // the number the node name ends in; -1 when it ends in none
    std::string PortType; // the device's model text, or "Bluetooth"
    std::string VID;      // "VID_0403"; empty when not on USB
    std::string PID;      // "PID_6001"
    std::string Serial;   // USB serial number, else the device instance
    std::string Manufacturer;
    std::string Chip;     // "FT232R", "FT231X" for the recognised FTDI chips, else empty

    bool operator==(const PortInfo&) const = default;
};

// The FTDI chips seen so far carry the same fields.
using Ft232rRecord = PortInfo;

// One mounted or mountable volume of a removable disk.
struct VolumeInfo {
    std::string DeviceID;   // device node, "/dev/sdb1"
    int64_t FreeSpace = -1; // bytes; -1 when not mounted
    std::string FileSystem; // "vfat"
    int64_t Size = -1;      // bytes; -1 when unknown
    std::string VolName;    // file system label
    std::string VolSerial;  // file system UUID
    std::string FulName;    // the disk's vendor and model
    std::string PNPDeviceID; // the USB instance the look-up was made for

    bool operator==(const VolumeInfo&) const = default;
};

// One line of the detector's port listing, with its port number attached.
struct PortLine {
    std::string Text;
    int Port = -1;

    bool operator==(const PortLine&) const = default;
};
