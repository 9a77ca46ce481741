#pragma once
#include "DeviceRecord.h"

#include <memory>

// The running system's device database: udev on Linux; on Windows the serial ports
// of the registry (HARDWARE\DEVICEMAP\SERIALCOMM) with SetupAPI's names and USB ids.
std::unique_ptr<DeviceSource> makeSystemDeviceSource();

// Its arrival and removal notifications: udev's monitor on Linux (null where udev cannot
// give one: the ports are still listed, only not announced); on Windows the listing of
// source compared anew whenever the window hears WM_DEVICECHANGE.
std::unique_ptr<DeviceMonitor> makeSystemDeviceMonitor(DeviceSource& source);
