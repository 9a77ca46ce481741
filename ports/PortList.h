#pragma once
#include "DeviceRecord.h"

#include <string>
#include <vector>

// The serial component as the windows use it: the plain list of serial ports.
class PortList {
public:
    // Lists the ports once when made.
    explicit PortList(DeviceSource& source);

    // Device nodes of the serial ports ("/dev/ttyS0", "/dev/ttyUSB0"), sorted as text with
    // letter case ignored. Every read lists them again; the reference stays valid.
    const std::vector<std::string>& availableComPorts();
    // True only while this component has a port of its own open, which it never does here:
    // ports are opened by the command runs.
    bool connected() const { return false; }

private:
    void readSerialPorts();

    DeviceSource& FSource;
    std::vector<std::string> FAvailableComPorts;
};
