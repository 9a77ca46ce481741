#include "DeviceFacts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace DeviceFacts {

namespace {

struct FtdiChip {
    const char* vid;
    const char* pid;
    const char* chip;
};

constexpr std::array<FtdiChip, 2> ftdiChips = {{
    {"VID_0403", "PID_6001", "FT232R"},
    {"VID_0403", "PID_6015", "FT231X"},
}};

std::string valueOf(const std::map<std::string, std::string>& map, const std::string& key)
{
    const auto found = map.find(key);
    return found == map.end() ? std::string() : found->second;
}

// The USB device's own properties come first; a device seen only through its child
// (a removal after the USB device left) still has them on the child.
std::string usbValue(const DeviceRecord& device, const std::string& key)
{
    std::string value = valueOf(device.usbProperties, key);
    return value.empty() ? valueOf(device.properties, key) : value;
}

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool startsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

// Four upper-case hex digits from udev's "0403", or from the kernel's PRODUCT "403/6001/600".
std::string usbId(const DeviceRecord& device, const char* udevKey, size_t productField)
{
    std::string id = usbValue(device, udevKey);
    if (id.empty()) {
        std::string product = usbValue(device, "PRODUCT");
        for (size_t i = 0; i < productField && !product.empty(); ++i) {
            const auto slash = product.find('/');
            product = slash == std::string::npos ? std::string() : product.substr(slash + 1);
        }
        id = product.substr(0, product.find('/'));
    }
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), value, 16);
    if (id.empty() || ec != std::errc() || end != id.data() + id.size() || value > 0xFFFF)
        return {};
    static const char digits[] = "0123456789ABCDEF";
    std::string text(4, '0');
    for (int i = 3; i >= 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = digits[value & 0xF];
    return text;
}

} // namespace

bool isBluetoothPort(const DeviceRecord& device)
{
    return device.subsystem == "tty" &&
           (startsWith(device.sysName, "rfcomm") || valueOf(device.properties, "ID_BUS") == "bluetooth");
}

bool isSerialPort(const DeviceRecord& device)
{
    if (device.subsystem != "tty" || device.devNode.empty())
        return false;
    if (isBluetoothPort(device))
        return true;
    return !startsWith(device.devPath, "/devices/virtual/") && valueOf(device.attributes, "type") != "0";
}

bool isUsbDevice(const DeviceRecord& device)
{
    return device.subsystem == "usb" && device.devType == "usb_device";
}

std::string usbInstance(const DeviceRecord& device)
{
    if (device.usbSysName.empty())
        return {};
    const std::string serial = usbValue(device, "ID_SERIAL_SHORT");
    return serial.empty() ? device.usbSysName : serial;
}

std::string usbVid(const DeviceRecord& device)
{
    if (device.usbSysName.empty())
        return {};
    const std::string id = usbId(device, "ID_VENDOR_ID", 0);
    return id.empty() ? id : "VID_" + id;
}

std::string usbPid(const DeviceRecord& device)
{
    if (device.usbSysName.empty())
        return {};
    const std::string id = usbId(device, "ID_MODEL_ID", 1);
    return id.empty() ? id : "PID_" + id;
}

int portNumber(const std::string& name)
{
    const auto digits = name.find_last_not_of("0123456789") + 1;
    if (digits == name.size())
        return -1;
    int value = 0;
    const auto [end, ec] = std::from_chars(name.data() + digits, name.data() + name.size(), value);
    return ec == std::errc() && end == name.data() + name.size() ? value : -1;
}

std::string portKind(const DeviceRecord& device)
{
    if (isBluetoothPort(device))
        return "Bluetooth com port";
    if (!device.usbSysName.empty())
        return "Virtual com port";
    if (device.attributes.count("type"))
        return "Serial com port";
    return device.driver.empty() ? device.sysName : device.driver;
}

std::string ftdiChip(const std::string& vid, const std::string& pid)
{
    for (const auto& known : ftdiChips)
        if (vid == known.vid && pid == known.pid)
            return known.chip;
    return {};
}

PortInfo comInfo(const DeviceRecord& device)
{
    PortInfo info;
    info.name = device.devNode;
    info.number = portNumber(device.devNode);
    if (isBluetoothPort(device)) {
        info.portType = "Bluetooth";
    } else {
        info.portType = udevText(device.usbProperties, "ID_MODEL");
        if (info.portType.empty())
            info.portType = udevText(device.properties, "ID_MODEL");
        if (info.portType.empty())
            info.portType = portKind(device);
    }
    info.vid = usbVid(device);
    info.pid = usbPid(device);
    info.serial = usbInstance(device);
    info.manufacturer = udevText(device.usbProperties, "ID_VENDOR");
    if (info.manufacturer.empty())
        info.manufacturer = udevText(device.properties, "ID_VENDOR");
    info.chip = ftdiChip(info.vid, info.pid);
    return info;
}

std::string udevText(const std::map<std::string, std::string>& properties, const std::string& key)
{
    const std::string encoded = valueOf(properties, key + "_ENC");
    if (encoded.empty())
        return trim(valueOf(properties, key));
    // udev writes unsafe bytes as \xHH, a space included.
    std::string text;
    for (size_t i = 0; i < encoded.size(); ++i) {
        unsigned byte = 0;
        if (encoded[i] == '\\' && i + 3 < encoded.size() && encoded[i + 1] == 'x' &&
            std::from_chars(encoded.data() + i + 2, encoded.data() + i + 4, byte, 16).ptr == encoded.data() + i + 4) {
            text += static_cast<char>(byte);
            i += 3;
        } else {
            text += encoded[i];
        }
    }
    return trim(text);
}

bool lessIgnoringCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

bool equalIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && !lessIgnoringCase(a, b) && !lessIgnoringCase(b, a);
}

std::vector<DeviceRecord> serialPorts(DeviceSource& source)
{
    std::vector<DeviceRecord> ports;
    for (auto& device : source.devices("tty"))
        if (isSerialPort(device))
            ports.push_back(std::move(device));
    std::stable_sort(ports.begin(), ports.end(),
                     [](const DeviceRecord& a, const DeviceRecord& b) { return lessIgnoringCase(a.devNode, b.devNode); });
    return ports;
}

} // namespace DeviceFacts
