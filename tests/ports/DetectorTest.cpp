// Arrival and removal notifications, fed through the monitor, and the look-ups they defer.
#include "EventLoop.h"
#include "FakeDevices.h"
#include "PortDetector.h"

#include <gtest/gtest.h>

namespace {

using namespace FakeDevices;
using Events = std::vector<std::string>;

const Usb ftdi{"1-1", "0403", "6001", "AB12CD34", "FT232R\\x20USB\\x20UART", "FTDI"};
const Usb stick{"1-4", "0781", "5567", "4C530001", "Cruzer\\x20Blade", "SanDisk"};

class Detector : public ::testing::Test {
protected:
    Detector()
    {
        auto fed = std::make_unique<Monitor>();
        monitor = fed.get();
        detector = std::make_unique<PortDetector>(loop, source, std::move(fed));
        detector->onComDetect = [this](PortDetector*, const std::string& comPort, int arrival) {
            events.push_back("com " + comPort + " " + std::to_string(arrival));
        };
        detector->onUsbDetect = [this](PortDetector*, const std::string& name, const std::string& vid,
                                       const std::string& pid, int arrival) {
            events.push_back("usb " + name + " " + vid + " " + pid + " " + std::to_string(arrival));
        };
        detector->onVolumeDetect = [this](PortDetector*, const std::string& volume, int arrival) {
            events.push_back("volume " + volume + " " + std::to_string(arrival));
        };
        detector->onNewComInfo = [this](PortDetector*, const std::vector<PortInfo>& info, int count) {
            for (int i = 0; i < count; ++i)
                events.push_back("comInfo " + info[size_t(i)].name + " " + info[size_t(i)].serial + " " +
                                 info[size_t(i)].chip);
        };
        detector->onNewVolInfo = [this](PortDetector*, const std::vector<VolumeInfo>& info, int count) {
            volumes.assign(info.begin(), info.begin() + count);
            events.push_back("volInfo " + std::to_string(count));
        };
    }

    // Feeds notifications as udev would send them; the device is in the database from
    // its arrival until its removal.
    void notify(const DeviceRecord& device, const std::string& action)
    {
        monitor->waiting.push_back(withAction(device, action));
        if (action == "add")
            source.records.push_back(device);
        if (action == "remove")
            std::erase_if(source.records, [&](const DeviceRecord& d) { return d.devPath == device.devPath; });
    }

    // What the notifications raise at once, then what their deferred look-ups add.
    std::pair<Events, Events> handle()
    {
        detector->handleMonitorEvents();
        Events atOnce = std::exchange(events, {});
        loop.runUntil([] { return false; }, std::chrono::milliseconds(0));
        return {atOnce, std::exchange(events, {})};
    }

    Source source;
    EventLoop loop;
    Monitor* monitor = nullptr;
    std::unique_ptr<PortDetector> detector;
    Events events;
    std::vector<VolumeInfo> volumes;
};

TEST_F(Detector, AnAdapterPluggedInIsReportedAtOnceAndItsDetailsAfter)
{
    notify(usbDevice(ftdi), "add");
    notify(usbSerialPort("ttyUSB0", ftdi), "add");
    const auto [atOnce, later] = handle();
    EXPECT_EQ(atOnce, (Events{"usb AB12CD34 VID_0403 PID_6001 1", "com /dev/ttyUSB0 1"}));
    EXPECT_EQ(later, (Events{"comInfo /dev/ttyUSB0 AB12CD34 FT232R"}));
    EXPECT_EQ(detector->comPort(), "/dev/ttyUSB0");
    EXPECT_EQ(detector->ft232rCount(), 1);

    notify(usbSerialPort("ttyUSB0", ftdi), "remove");
    notify(usbDevice(ftdi), "remove");
    const auto [removed, nothing] = handle();
    EXPECT_EQ(removed, (Events{"com /dev/ttyUSB0 0", "usb AB12CD34 VID_0403 PID_6001 0"}));
    EXPECT_TRUE(nothing.empty());
    // The chip may come back on another port: its entry went with the port.
    EXPECT_EQ(detector->ft232rCount(), 0);
}

TEST_F(Detector, APortAnnouncedTwiceIsReportedTwice)
{
    notify(nativeUart("ttyS4"), "add");
    notify(nativeUart("ttyS4"), "add");
    EXPECT_EQ(handle().first, (Events{"com /dev/ttyS4 1", "com /dev/ttyS4 1"}));
}

TEST_F(Detector, APortWithoutAUsbArrivalAsksForNoDetails)
{
    notify(bluetoothPort("rfcomm0"), "add");
    const auto [atOnce, later] = handle();
    EXPECT_EQ(atOnce, Events{"com /dev/rfcomm0 1"});
    EXPECT_TRUE(later.empty());
}

TEST_F(Detector, OtherDevicesAndOtherActionsRaiseNothing)
{
    notify(virtualTty("tty5"), "add");              // a virtual console
    notify(nativeUart("ttyS7", "0"), "add");         // no UART behind it
    monitor->waiting.push_back(withAction(nativeUart("ttyS0"), "change"));
    DeviceRecord usbInterface = usbDevice(ftdi);
    usbInterface.devType = "usb_interface";
    notify(usbInterface, "add");
    EXPECT_EQ(handle(), (std::pair<Events, Events>{}));
}

TEST_F(Detector, AVolumeIsLookedUpOnItsOwnUsbDevice)
{
    // The adapter arrived first; the stick's volume must still be looked up on the stick.
    source.free["/dev/sdb1"] = 1000448;
    notify(usbDevice(ftdi), "add");
    notify(usbDevice(stick), "add");
    notify(usbPartition("sdb1", stick), "add");
    const auto [atOnce, later] = handle();
    EXPECT_EQ(atOnce, (Events{"usb AB12CD34 VID_0403 PID_6001 1", "usb 4C530001 VID_0781 PID_5567 1",
                              "volume /dev/sdb1 1"}));
    EXPECT_EQ(later, Events{"volInfo 1"});
    EXPECT_EQ(volumes, (std::vector<VolumeInfo>{
                           {"/dev/sdb1", 1000448, "vfat", 2048 * 512, "MY STICK", "1234-ABCD", "SanDisk Cruzer Blade",
                            "4C530001"}}));
}

TEST_F(Detector, AVolumeNotOnAUsbDeviceThatArrivedAsksForNoDetails)
{
    notify(usbPartition("sdc1", stick), "add"); // plugged in before the program started
    EXPECT_EQ(handle(), (std::pair<Events, Events>{Events{"volume /dev/sdc1 1"}, {}}));
}

TEST_F(Detector, AUsbDeviceRemovedIsForgotten)
{
    notify(usbDevice(ftdi), "add");
    notify(usbDevice(ftdi), "remove");
    handle();
    // The port of a device that is no longer an arrival gets no look-up.
    notify(usbSerialPort("ttyUSB0", ftdi), "add");
    EXPECT_TRUE(handle().second.empty());
}

struct UsbAspCase {
    const char* name;
    std::string serial;
    std::string makerUsbSerial;
    std::string reported;
    friend void PrintTo(const UsbAspCase& c, std::ostream* os) { *os << c.name; }
};

class UsbAsp : public Detector, public ::testing::WithParamInterface<UsbAspCase> {};

TEST_P(UsbAsp, IsNamedByWhoMadeIt)
{
    detector->makerUsbSerial = GetParam().makerUsbSerial;
    const Usb usbasp{"1-5", "16c0", "05dc", GetParam().serial, "USBasp", "www.fischl.de"};
    notify(usbDevice(usbasp), "add");
    EXPECT_EQ(handle().first, Events{"usb " + GetParam().reported + " VID_16C0 PID_05DC 1"});

    events.clear();
    source.records = {usbDevice(usbasp)};
    detector->checkUsbasp();
    EXPECT_EQ(events, Events{"usb " + GetParam().reported + " VID_16C0 PID_05DC 1"});
}

INSTANTIATE_TEST_SUITE_P(Boards, UsbAsp,
                         ::testing::Values(UsbAspCase{"Makers", "WWW.Example.COM", "www.example.com", "QLB-USBASP"},
                                           UsbAspCase{"Clone", "0001", "www.example.com", "USBasp clone"},
                                           UsbAspCase{"NoSerialNoAddress", "", "", "USBasp clone"}));

TEST_F(Detector, ALookUpPostedBeforeTheDetectorWentDoesNothing)
{
    notify(usbDevice(ftdi), "add");
    notify(usbSerialPort("ttyUSB0", ftdi), "add");
    detector->handleMonitorEvents();
    detector.reset();
    events.clear();
    loop.runUntil([] { return false; }, std::chrono::milliseconds(0));
    EXPECT_TRUE(events.empty());
}

TEST_F(Detector, AFloodOfNotificationsIsHandledInTurns)
{
    for (int i = 0; i < 100; ++i)
        monitor->waiting.push_back(withAction(nativeUart("ttyS1"), "add"));
    detector->handleMonitorEvents();
    EXPECT_GT(events.size(), 0u);
    EXPECT_LT(events.size(), 100u);
    detector->handleMonitorEvents();
    EXPECT_EQ(events.size(), 100u);
}

TEST_F(Detector, ListsTheVolumesOfRemovableDisks)
{
    DeviceRecord fixedDisk = usbPartition("sda1", stick);
    fixedDisk.usbSysName.clear();
    fixedDisk.attributes["removable"] = "0";
    DeviceRecord loop0 = usbPartition("loop0p1", stick);
    loop0.devPath = "/devices/virtual/block/loop0/loop0p1";
    source.records = {fixedDisk, usbPartition("sdb1", stick), loop0};
    ASSERT_EQ(detector->getAvailableVolumes(), 1);
    EXPECT_EQ(detector->volumeInfos[0].deviceId, "/dev/sdb1");
    EXPECT_EQ(detector->volumeInfos[0].freeSpace, -1); // not mounted
}

} // namespace
