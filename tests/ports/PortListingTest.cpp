// Which udev devices are listed as serial ports, in which order, and what their records say.
#include "DeviceFacts.h"
#include "EventLoop.h"
#include "FakeDevices.h"
#include "PortDetector.h"
#include "PortList.h"

#include <gtest/gtest.h>

namespace {

using namespace FakeDevices;
using Names = std::vector<std::string>;

const Usb ftdi{"1-1", "0403", "6001", "AB12CD34", "FT232R\\x20USB\\x20UART", "FTDI"};
const Usb ft231x{"1-2", "0403", "6015", "DN05XYZ1", "FT231X\\x20USB\\x20UART", "FTDI"};
const Usb ch340{"1-3", "1a86", "7523", "", "USB\\x20Serial", "1a86"};

TEST(PortList, ListsOnlyPortsWithHardwareSortedAsTextIgnoringCase)
{
    Source source;
    source.records = {
        nativeUart("ttyS2"),
        nativeUart("ttyS10"),
        nativeUart("ttyS1"),
        nativeUart("ttyS3", "0"), // a serial-core slot with no UART behind it
        usbSerialPort("ttyXRUSB0", ftdi),
        nativeUart("ttymxc0"),
        virtualTty("tty1"), // virtual console
        virtualTty("ptmx"),
        bluetoothPort("rfcomm0"),
    };
    PortList ports(source);
    EXPECT_EQ(ports.availableComPorts(), (Names{"/dev/rfcomm0", "/dev/ttymxc0", "/dev/ttyS1", "/dev/ttyS10", "/dev/ttyS2",
                                                "/dev/ttyXRUSB0"}));
    EXPECT_FALSE(ports.connected());
}

TEST(PortList, EveryReadListsAgain)
{
    Source source;
    PortList ports(source);
    EXPECT_TRUE(ports.availableComPorts().empty()); // no serial port at all: empty, no error
    source.records.push_back(usbSerialPort("ttyUSB0", ftdi));
    EXPECT_EQ(ports.availableComPorts(), Names{"/dev/ttyUSB0"});
    source.records.clear();
    EXPECT_TRUE(ports.availableComPorts().empty());
}

struct DetectorListing : ::testing::Test {
    Source source;
    EventLoop loop;
    PortDetector detector{loop, source, nullptr};
};

TEST_F(DetectorListing, APortWithoutAModelIsNamedByItsKindAndCarriesItsNumber)
{
    DeviceRecord gadget = nativeUart("ttyGS0");
    gadget.attributes.clear(); // not a serial-core UART: named after its driver
    gadget.driver = "g_serial";
    source.records = {nativeUart("ttyS3"), bluetoothPort("rfcomm12"), gadget, nativeUart("ttyAML")};

    std::vector<std::pair<std::string, int>> kinds;
    for (const PortInfo& info : detector.portDetails())
        kinds.emplace_back(info.name + " " + info.portType, info.number);
    EXPECT_EQ(kinds, (std::vector<std::pair<std::string, int>>{{"/dev/rfcomm12 Bluetooth", 12},
                                                               {"/dev/ttyAML Serial com port", -1},
                                                               {"/dev/ttyGS0 g_serial", 0},
                                                               {"/dev/ttyS3 Serial com port", 3}}));
}

TEST_F(DetectorListing, RecordsNameTheUsbIdentityAndTheFtdiChip)
{
    source.records = {usbSerialPort("ttyUSB0", ftdi), usbSerialPort("ttyUSB1", ft231x),
                      usbSerialPort("ttyUSB2", ch340, "ch341"), nativeUart("ttyS0"), bluetoothPort("rfcomm0")};
    EXPECT_EQ(detector.portDetails(),
              (std::vector<PortInfo>{
                  {"/dev/rfcomm0", 0, "Bluetooth", "", "", "", "", ""},
                  {"/dev/ttyS0", 0, "Serial com port", "", "", "", "", ""},
                  {"/dev/ttyUSB0", 0, "FT232R USB UART", "VID_0403", "PID_6001", "AB12CD34", "FTDI", "FT232R"},
                  {"/dev/ttyUSB1", 1, "FT231X USB UART", "VID_0403", "PID_6015", "DN05XYZ1", "FTDI", "FT231X"},
                  // No serial number: the adapter is known by its place on the bus.
                  {"/dev/ttyUSB2", 2, "USB Serial", "VID_1A86", "PID_7523", "1-3", "1a86", ""},
              }));
}

TEST_F(DetectorListing, WithoutUdevPropertiesTheKernelsProductIdentityIsUsed)
{
    // Without the udev daemon only the kernel's uevent values are there.
    DeviceRecord port = usbSerialPort("ttyUSB0", ftdi);
    port.usbProperties = {{"PRODUCT", "403/6015/1000"}};
    source.records = {port};
    const std::vector<PortInfo> details = detector.portDetails();
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].vid, "VID_0403");
    EXPECT_EQ(details[0].pid, "PID_6015");
    EXPECT_EQ(details[0].serial, "1-1");
    EXPECT_EQ(details[0].chip, "FT231X");
}

struct NumberCase {
    const char* name;
    int number;
};

class PortNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(PortNumber, IsTheNumberTheNameEndsIn)
{
    EXPECT_EQ(DeviceFacts::portNumber(GetParam().name), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Names, PortNumber,
                         ::testing::Values(NumberCase{"/dev/ttyS0", 0}, NumberCase{"/dev/ttyUSB12", 12},
                                           NumberCase{"/dev/ttyAML", -1}, NumberCase{"", -1},
                                           NumberCase{"/dev/ttyS99999999999", -1}));

} // namespace
