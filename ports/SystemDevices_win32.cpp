#include "SystemDevices.h"

#include "PortListMonitor.h"
#include "WideText.h"
#include "WindowsDeviceIds.h"

// clang-format off
#include <windows.h>
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>
// clang-format on

#include <map>

namespace {

std::string registryText(HKEY key, const wchar_t* name)
{
    wchar_t value[512] = L"";
    DWORD type = 0;
    DWORD size = sizeof value - sizeof(wchar_t);
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    value[size / sizeof(wchar_t)] = L'\0';
    return utf8FromWide(value);
}

std::string deviceProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property)
{
    wchar_t value[512] = L"";
    if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, property, nullptr, reinterpret_cast<BYTE*>(value),
                                             sizeof value - sizeof(wchar_t), nullptr))
        return {};
    return utf8FromWide(value); // a list of texts gives its first
}

// What SetupAPI knows of each present port, by port name.
std::map<std::string, DeviceRecord> describedPorts()
{
    std::map<std::string, DeviceRecord> ports;
    const HDEVINFO set = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return ports;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        const HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE)
            continue;
        const std::string port = registryText(key, L"PortName");
        ::RegCloseKey(key);
        if (port.empty())
            continue;
        wchar_t instanceId[512] = L"";
        ::SetupDiGetDeviceInstanceIdW(set, &device, instanceId, 511, nullptr);
        const std::string instance = utf8FromWide(instanceId);
        DeviceRecord record;
        record.properties["ID_MODEL"] =
            WindowsDeviceIds::modelOf(deviceProperty(set, device, SPDRP_FRIENDLYNAME), port);
        record.properties["ID_VENDOR"] = deviceProperty(set, device, SPDRP_MFG);
        const std::string hardwareId = deviceProperty(set, device, SPDRP_HARDWAREID);
        const std::string vid = WindowsDeviceIds::idAfter(hardwareId, "VID_");
        if (!vid.empty()) {
            record.usbSysName = instance;
            record.usbProperties["ID_VENDOR_ID"] = vid;
            record.usbProperties["ID_MODEL_ID"] = WindowsDeviceIds::idAfter(hardwareId, "PID_");
            record.usbProperties["ID_SERIAL_SHORT"] = WindowsDeviceIds::serialOf(instance);
        }
        record.driver = deviceProperty(set, device, SPDRP_SERVICE);
        ports[port] = std::move(record);
    }
    ::SetupDiDestroyDeviceInfoList(set);
    return ports;
}

class WindowsDeviceSource : public DeviceSource {
public:
    std::vector<DeviceRecord> devices(const std::string& subsystem) override
    {
        std::vector<DeviceRecord> records;
        HKEY key;
        if (subsystem != "tty" ||
            ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
            return records;
        auto described = describedPorts();
        for (DWORD i = 0;; ++i) {
            wchar_t name[256];
            DWORD nameLength = 256;
            wchar_t value[256] = L"";
            DWORD type = 0;
            DWORD size = sizeof value - sizeof(wchar_t);
            const LONG r = ::RegEnumValueW(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(value),
                                           &size);
            if (r == ERROR_NO_MORE_ITEMS)
                break;
            if (r != ERROR_SUCCESS || type != REG_SZ)
                continue;
            value[size / sizeof(wchar_t)] = L'\0';
            const std::string port = utf8FromWide(value);
            DeviceRecord record = std::move(described[port]);
            record.subsystem = "tty";
            record.sysName = port;
            record.devNode = port;
            record.devPath = utf8FromWide(name); // the driver's device, "\Device\Serial0"
            if (record.usbSysName.empty())
                record.attributes.emplace("type", "4"); // a port of the machine's own, as Linux's serial core says
            records.push_back(std::move(record));
        }
        ::RegCloseKey(key);
        return records;
    }

};

} // namespace

std::unique_ptr<DeviceSource> makeSystemDeviceSource() { return std::make_unique<WindowsDeviceSource>(); }

std::unique_ptr<DeviceMonitor> makeSystemDeviceMonitor(DeviceSource& source)
{
    return std::make_unique<PortListMonitor>(source);
}
