#include "QsComPort.h"

#include "DeviceFacts.h"

TQsComPort::TQsComPort(DeviceSource& source) : FSource(source) { ReadSerialPorts(); }

const std::vector<std::string>& TQsComPort::AvailableComPorts()
{
    ReadSerialPorts();
    return FAvailableComPorts;
}

void TQsComPort::ReadSerialPorts()
{
    std::vector<std::string> names;
    for (const auto& port : DeviceFacts::serialPorts(FSource))
        names.push_back(port.devNode);
    FAvailableComPorts = std::move(names);
}
