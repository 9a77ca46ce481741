#pragma once
#include "DeviceRecord.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

// udev as tests feed it: records shaped like the ones udev gives for each kind of device.
namespace FakeDevices {

inline DeviceRecord nativeUart(const std::string& name, const std::string& uartType = "4")
{
    DeviceRecord d;
    d.subsystem = "tty";
    d.sysName = name;
    d.devNode = "/dev/" + name;
    d.devPath = "/devices/platform/serial8250/tty/" + name;
    d.driver = "serial8250";
    d.attributes["type"] = uartType;
    return d;
}

inline DeviceRecord virtualTty(const std::string& name)
{
    DeviceRecord d;
    d.subsystem = "tty";
    d.sysName = name;
    d.devNode = "/dev/" + name;
    d.devPath = "/devices/virtual/tty/" + name;
    return d;
}

// An RFCOMM port that is not connected hangs off no device, like a virtual console.
inline DeviceRecord bluetoothPort(const std::string& name) { return virtualTty(name); }

struct Usb {
    std::string sysName = "1-1";
    std::string vendorId = "0403"; // as udev writes them: lower-case hex
    std::string modelId = "6001";
    std::string serial = "AB12CD34";
    std::string model = "FT232R\\x20USB\\x20UART";
    std::string vendor = "FTDI";
};

inline std::map<std::string, std::string> usbProperties(const Usb& usb)
{
    std::map<std::string, std::string> p{{"ID_VENDOR_ID", usb.vendorId}, {"ID_MODEL_ID", usb.modelId},
                                         {"ID_MODEL_ENC", usb.model},   {"ID_VENDOR_ENC", usb.vendor}};
    if (!usb.serial.empty())
        p["ID_SERIAL_SHORT"] = usb.serial;
    return p;
}

inline DeviceRecord usbDevice(const Usb& usb)
{
    DeviceRecord d;
    d.subsystem = "usb";
    d.devType = "usb_device";
    d.sysName = usb.sysName;
    d.devNode = "/dev/bus/usb/001/00" + std::to_string(usb.sysName.size());
    d.devPath = "/devices/pci0000:00/0000:00:14.0/usb1/" + usb.sysName;
    d.properties = usbProperties(usb);
    d.usbSysName = usb.sysName;
    d.usbProperties = d.properties;
    return d;
}

inline DeviceRecord usbSerialPort(const std::string& name, const Usb& usb, const std::string& driver = "ftdi_sio")
{
    DeviceRecord d;
    d.subsystem = "tty";
    d.sysName = name;
    d.devNode = "/dev/" + name;
    d.devPath = "/devices/pci0000:00/0000:00:14.0/usb1/" + usb.sysName + "/" + usb.sysName + ":1.0/" + name +
                "/tty/" + name;
    d.driver = driver;
    d.usbSysName = usb.sysName;
    d.usbProperties = usbProperties(usb);
    return d;
}

inline DeviceRecord withAction(DeviceRecord d, const std::string& action)
{
    d.action = action;
    return d;
}

class Source : public DeviceSource {
public:
    std::vector<DeviceRecord> devices(const std::string& subsystem) override
    {
        std::vector<DeviceRecord> found;
        for (const auto& d : records)
            if (d.subsystem == subsystem)
                found.push_back(d);
        return found;
    }
    std::vector<DeviceRecord> records;
};

class Monitor : public DeviceMonitor {
public:
    int fd() const override { return -1; }
    std::optional<DeviceRecord> receive() override
    {
        if (waiting.empty())
            return std::nullopt;
        DeviceRecord d = waiting.front();
        waiting.pop_front();
        return d;
    }

    std::deque<DeviceRecord> waiting;
};

} // namespace FakeDevices
