#include "PortListMonitor.h"

PortListMonitor::PortListMonitor(DeviceSource& source) : FSource(source)
{
    for (const DeviceRecord& port : FSource.devices("tty"))
        FKnown.insert(port.devNode);
}

std::optional<DeviceRecord> PortListMonitor::receive()
{
    if (FWaiting.empty())
        compareWithListing();
    if (FWaiting.empty())
        return std::nullopt;
    DeviceRecord next = std::move(FWaiting.front());
    FWaiting.pop_front();
    return next;
}

void PortListMonitor::compareWithListing()
{
    std::set<std::string> listed;
    for (DeviceRecord& port : FSource.devices("tty")) {
        listed.insert(port.devNode);
        if (FKnown.count(port.devNode) == 0) {
            port.action = "add";
            FWaiting.push_back(std::move(port));
        }
    }
    for (const std::string& node : FKnown) {
        if (listed.count(node) != 0)
            continue;
        DeviceRecord gone;
        gone.action = "remove";
        gone.subsystem = "tty";
        gone.sysName = node;
        gone.devNode = node;
        FWaiting.push_back(std::move(gone));
    }
    FKnown = std::move(listed);
}
