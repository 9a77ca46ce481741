// Arrival and removal notifications, fed through the monitor, and the look-ups they defer.
#include "EventLoop.h"
#include "FakeDevices.h"
#include "PortDetector.h"

#include <gtest/gtest.h>

namespace {

using namespace FakeDevices;
using Events = std::vector<std::string>;

const Usb ftdi{"1-1", "0403", "6001", "AB12CD34", "FT232R\\x20USB\\x20UART", "FTDI"};

class Detector : public ::testing::Test, public PortObserver {
protected:
    Detector()
    {
        auto fed = std::make_unique<Monitor>();
        monitor = fed.get();
        detector = std::make_unique<PortDetector>(loop, source, std::move(fed));
        detector->setObserver(this);
    }

    void portChanged(const std::string& port, Change change) override
    {
        events.push_back(std::string(change == Change::Arrived ? "arrived " : "removed ") + port);
    }
    void portDetailsRead(const PortInfo& info) override
    {
        events.push_back("details " + info.name + " " + info.serial + " " + info.chip);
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
};

TEST_F(Detector, AnAdapterPluggedInIsReportedAtOnceAndItsDetailsAfter)
{
    notify(usbDevice(ftdi), "add");
    notify(usbSerialPort("ttyUSB0", ftdi), "add");
    const auto [atOnce, later] = handle();
    EXPECT_EQ(atOnce, (Events{"arrived /dev/ttyUSB0"}));
    EXPECT_EQ(later, (Events{"details /dev/ttyUSB0 AB12CD34 FT232R"}));

    notify(usbSerialPort("ttyUSB0", ftdi), "remove");
    notify(usbDevice(ftdi), "remove");
    const auto [removed, nothing] = handle();
    EXPECT_EQ(removed, (Events{"removed /dev/ttyUSB0"}));
    EXPECT_TRUE(nothing.empty());
}

TEST_F(Detector, APortAnnouncedTwiceIsReportedTwice)
{
    notify(nativeUart("ttyS4"), "add");
    notify(nativeUart("ttyS4"), "add");
    EXPECT_EQ(handle().first, (Events{"arrived /dev/ttyS4", "arrived /dev/ttyS4"}));
}

TEST_F(Detector, APortWithoutAUsbArrivalAsksForNoDetails)
{
    notify(bluetoothPort("rfcomm0"), "add");
    const auto [atOnce, later] = handle();
    EXPECT_EQ(atOnce, Events{"arrived /dev/rfcomm0"});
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

TEST_F(Detector, AUsbDeviceRemovedIsForgotten)
{
    notify(usbDevice(ftdi), "add");
    notify(usbDevice(ftdi), "remove");
    handle();
    // The port of a device that is no longer an arrival gets no look-up.
    notify(usbSerialPort("ttyUSB0", ftdi), "add");
    EXPECT_TRUE(handle().second.empty());
}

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

} // namespace
