#pragma once
#include "DeviceRecord.h"

#include <memory>

// The running system's device database: udev on Linux; on Windows the serial ports
// of the registry (HARDWARE\DEVICEMAP\SERIALCOMM) with SetupAPI's names and USB ids.
std::unique_ptr<DeviceSource> makeSystemDeviceSource();
