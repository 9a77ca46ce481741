// The texts Windows gives a serial port's device, taken apart (Windows build only).
#include "WindowsDeviceIds.h"

#include <gtest/gtest.h>

namespace {

using namespace WindowsDeviceIds;

struct IdCase {
    std::string hardwareId;
    std::string vid;
    std::string pid;
};

class HardwareId : public ::testing::TestWithParam<IdCase> {};

TEST_P(HardwareId, GivesTheUsbIds)
{
    EXPECT_EQ(idAfter(GetParam().hardwareId, "VID_"), GetParam().vid);
    EXPECT_EQ(idAfter(GetParam().hardwareId, "PID_"), GetParam().pid);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, HardwareId,
    ::testing::Values(IdCase{"USB\\VID_0403&PID_6001&REV_0600", "0403", "6001"},
                      IdCase{"FTDIBUS\\COMPORT&VID_0403&PID_6015", "0403", "6015"},
                      IdCase{"usb\\vid_1a86&pid_7523", "1A86", "7523"},
                      IdCase{"ACPI\\PNP0501", "", ""},   // a port of the machine itself
                      IdCase{"USB\\VID_04G3&PID_60", "", ""})); // not hex, cut short

TEST(InstanceId, GivesTheSerialNumberWhereTheDeviceHasOne)
{
    EXPECT_EQ(serialOf("USB\\VID_0403&PID_6001\\A50285BI"), "A50285BI");
    EXPECT_EQ(serialOf("FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000"), "A50285BI");
    EXPECT_EQ(serialOf("USB\\VID_1A86&PID_7523\\5&2B1A6F3&0&2"), ""); // made up by Windows
    EXPECT_EQ(serialOf("ACPI\\PNP0501\\1"), "");
    EXPECT_EQ(serialOf("FTDIBUS\\VID_0403+PID_6001"), "");
}

TEST(FriendlyName, LosesThePortWindowsAddsToIt)
{
    EXPECT_EQ(modelOf("USB Serial Port (COM5)", "COM5"), "USB Serial Port");
    EXPECT_EQ(modelOf("USB Serial Port (COM5)", "COM15"), "USB Serial Port (COM5)");
    EXPECT_EQ(modelOf("Communications Port", "COM1"), "Communications Port");
}

} // namespace
