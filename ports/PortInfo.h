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
