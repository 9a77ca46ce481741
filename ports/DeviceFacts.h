#pragma once
#include "DeviceRecord.h"
#include "PortInfo.h"

#include <string>
#include <vector>

// Which udev devices are serial ports and USB devices, and what they are called.
namespace DeviceFacts {

// A tty with hardware behind it: not a virtual console or pseudo-terminal, and not a
// serial-core slot without a UART (sysfs "type" 0). Bluetooth RFCOMM ports always count.
bool isSerialPort(const DeviceRecord& device);
bool isBluetoothPort(const DeviceRecord& device);
bool isUsbDevice(const DeviceRecord& device);

// The USB device's serial number, else its place on the bus ("1-1.2"); empty when not on USB.
std::string usbInstance(const DeviceRecord& device);
// "VID_0403" / "PID_6001" of the USB device; empty when not on USB.
std::string usbVid(const DeviceRecord& device);
std::string usbPid(const DeviceRecord& device);

// The number a port name ends in ("/dev/ttyUSB12" gives 12); -1 when it ends in none.
int portNumber(const std::string& name);
// "Serial com port", "Virtual com port", "Bluetooth com port", else the driver's name.
std::string portKind(const DeviceRecord& device);
// "FT232R" / "FT231X" for the two recognised FTDI chips, else empty.
std::string ftdiChip(const std::string& vid, const std::string& pid);
PortInfo comInfo(const DeviceRecord& device);

// A udev text value: the escaped form (ID_MODEL_ENC) decoded and trimmed, else the plain one.
std::string udevText(const std::map<std::string, std::string>& properties, const std::string& key);

bool lessIgnoringCase(const std::string& a, const std::string& b);
bool equalIgnoringCase(const std::string& a, const std::string& b);

// The serial ports of the source, sorted by device node, letter case ignored.
std::vector<DeviceRecord> serialPorts(DeviceSource& source);

} // namespace DeviceFacts
