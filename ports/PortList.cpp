#include "PortList.h"

#include "DeviceFacts.h"

PortList::PortList(DeviceSource& source) : FSource(source) { readSerialPorts(); }

const std::vector<std::string>& PortList::availableComPorts()
{
    readSerialPorts();
    return FAvailableComPorts;
}

void PortList::readSerialPorts()
{
    std::vector<std::string> names;
    for (const auto& port : DeviceFacts::serialPorts(FSource))
        names.push_back(port.devNode);
    FAvailableComPorts = std::move(names);
}
