#include "LibUdev.h"


#include <libudev.h>

#include <stdexcept>

namespace {

struct EnumerateDeleter {
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
};
struct DeviceDeleter {
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

std::string text(const char* value) { return value ? value : ""; }

std::map<std::string, std::string> propertiesOf(udev_device* device)
{
    std::map<std::string, std::string> properties;
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_device_get_properties_list_entry(device))
        properties[text(udev_list_entry_get_name(entry))] = text(udev_list_entry_get_value(entry));
    return properties;
}

void copyAttribute(udev_device* device, const char* name, DeviceRecord& record)
{
    if (const char* value = udev_device_get_sysattr_value(device, name))
        record.attributes[name] = value;
}

DeviceRecord recordOf(udev_device* device)
{
    DeviceRecord record;
    record.action = text(udev_device_get_action(device));
    record.subsystem = text(udev_device_get_subsystem(device));
    record.devType = text(udev_device_get_devtype(device));
    record.sysName = text(udev_device_get_sysname(device));
    record.devNode = text(udev_device_get_devnode(device));
    record.devPath = text(udev_device_get_devpath(device));
    record.properties = propertiesOf(device);
    for (udev_device* up = udev_device_get_parent(device); up && record.driver.empty(); up = udev_device_get_parent(up))
        record.driver = text(udev_device_get_driver(up));
    // After a removal sysfs is gone: the attributes are simply not there.
    if (record.subsystem == "tty")
        copyAttribute(device, "type", record);
    udev_device* usb = record.subsystem == "usb" && record.devType == "usb_device"
                           ? device
                           : udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
    if (usb) {
        record.usbSysName = text(udev_device_get_sysname(usb));
        record.usbProperties = usb == device ? record.properties : propertiesOf(usb);
    }
    return record;
}

} // namespace

void UdevUnref::operator()(udev* u) const { udev_unref(u); }
void UdevMonitorUnref::operator()(udev_monitor* m) const { udev_monitor_unref(m); }

LibUdevSource::LibUdevSource() : FUdev(udev_new()) {}

std::vector<DeviceRecord> LibUdevSource::devices(const std::string& subsystem)
{
    std::vector<DeviceRecord> records;
    if (!FUdev)
        return records;
    std::unique_ptr<udev_enumerate, EnumerateDeleter> enumerate(udev_enumerate_new(FUdev.get()));
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), subsystem.c_str()) < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0)
        return records;
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get()))
    {
        // A device may leave between the scan and this look-up; it is then not listed.
        std::unique_ptr<udev_device, DeviceDeleter> device(
            udev_device_new_from_syspath(FUdev.get(), udev_list_entry_get_name(entry)));
        if (device)
            records.push_back(recordOf(device.get()));
    }
    return records;
}

LibUdevMonitor::LibUdevMonitor() : FUdev(udev_new())
{
    if (FUdev)
        FMonitor.reset(udev_monitor_new_from_netlink(FUdev.get(), "udev"));
    bool ready = FMonitor != nullptr;
    for (const char* subsystem : {"tty", "usb"})
        ready = ready && udev_monitor_filter_add_match_subsystem_devtype(FMonitor.get(), subsystem, nullptr) >= 0;
    if (!ready || udev_monitor_enable_receiving(FMonitor.get()) < 0)
        throw std::runtime_error("cannot receive device notifications from udev");
}

int LibUdevMonitor::fd() const { return udev_monitor_get_fd(FMonitor.get()); }

std::optional<DeviceRecord> LibUdevMonitor::receive()
{
    // The monitor's socket does not block: nothing waiting gives null.
    std::unique_ptr<udev_device, DeviceDeleter> device(udev_monitor_receive_device(FMonitor.get()));
    if (!device)
        return std::nullopt;
    return recordOf(device.get());
}
