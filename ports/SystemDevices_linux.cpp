#include "SystemDevices.h"

#include "LibUdev.h"

std::unique_ptr<DeviceSource> makeSystemDeviceSource() { return std::make_unique<LibUdevSource>(); }
