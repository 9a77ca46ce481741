#include "FakeDevices.h"
#include "PortListMonitor.h"

#include <gtest/gtest.h>

namespace {

std::string change(const std::optional<DeviceRecord>& d) { return d ? d->action + " " + d->devNode : "none"; }

TEST(PortListMonitor, TellsThePortsThatCameAndWentSinceTheListingBefore)
{
    FakeDevices::Source source;
    source.records = {FakeDevices::nativeUart("ttyS0"), FakeDevices::nativeUart("ttyS1")};
    PortListMonitor monitor(source);
    EXPECT_EQ(change(monitor.receive()), "none"); // the ports there at the start are no news

    source.records = {FakeDevices::nativeUart("ttyS1"), FakeDevices::nativeUart("ttyUSB0")};
    EXPECT_EQ(change(monitor.receive()), "add /dev/ttyUSB0");
    EXPECT_EQ(change(monitor.receive()), "remove /dev/ttyS0");
    EXPECT_EQ(change(monitor.receive()), "none");

    // A change message that changed nothing (another kind of device) tells nothing.
    EXPECT_EQ(change(monitor.receive()), "none");
}

} // namespace
