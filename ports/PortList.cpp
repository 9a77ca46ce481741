#include "PortList.h"

#include "DeviceFacts.h"

PortList::PortList(DeviceSource& source) : FSource(source) { ReadSerialPorts(); }

const std::vector<std::string>& PortList::AvailableComPorts()
{
    ReadSerialPorts();
    return FAvailableComPorts;
}

void PortList::ReadSerialPorts()
{
    std::vector<std::string> names;
    for (const auto& port : DeviceFacts::serialPorts(FSource))
        names.push_back(port.devNode);
    FAvailableComPorts = std::move(names);
}
