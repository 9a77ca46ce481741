#include "SystemDevices.h"

#include "LibUdev.h"

std::unique_ptr<DeviceSource> makeSystemDeviceSource() { return std::make_unique<LibUdevSource>(); }

std::unique_ptr<DeviceMonitor> makeSystemDeviceMonitor(DeviceSource&)
{
    try {
        return std::make_unique<LibUdevMonitor>();
    } catch (const std::exception&) {
        return nullptr;
    }
}
