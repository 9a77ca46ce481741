#pragma once
#include <string>

// What the Windows device texts of a serial port say (Windows only).
namespace WindowsDeviceIds {

// Four upper-case hex digits after key in a hardware id: "USB\VID_0403&PID_6001&REV_0600"
// gives "0403" for "VID_"; empty when they are not there.
std::string idAfter(const std::string& hardwareId, const std::string& key);

// The USB serial number in an instance id: USB\VID_0403&PID_6001\A50285BI, or
// FTDIBUS\VID_0403+PID_6001+A50285BIA\0000 (the driver adds a channel letter); empty
// where Windows made one up (it then holds '&') or the id has none.
std::string serialOf(const std::string& instanceId);

// The friendly name without the " (COM5)" Windows adds to it.
std::string modelOf(const std::string& friendlyName, const std::string& port);

} // namespace WindowsDeviceIds
