/*
 * Tests how UdpMessenger and the free functions getAdaptersList, directedBroadcast and
 * parseDefaultGateways turn adapter records and the kernel route table into the PC's addresses.
 * Most tests use a FakeAdapterSource with fixed records, shared through the fixture with each
 * messenger; the last test reads this machine and checks only the shape of the result.
 */
#include "EventLoop.h"
#include "FakeAdapterSource.h"
#include "Ipv4Text.h"
#include "RouteTable.h"
#include "UdpMessenger.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

using Lines = std::vector<std::string>;

const char* const NoAdapterText = "No network adapter on the local computer.";

struct Addresses : ::testing::Test {
    EventLoop loop;
    std::shared_ptr<FakeAdapterSource> source = std::make_shared<FakeAdapterSource>();

    Lines list(bool all, bool ipOnly, bool macOnly)
    {
        // Starting from a stale line shows that getAdaptersList replaces the list instead of
        // appending.
        Lines lines{"stale line"};
        getAdaptersList(*source, lines, all, ipOnly, macOnly);
        return lines;
    }
};

TEST_F(Addresses, WiredWithGatewayAndHostOnlyWithout)
{
    source->records = {adapter("vboxnet0", "192.168.56.1", "0.0.0.0", {0x0A, 0, 0x27, 0, 0, 0}),
                       adapter("eth0", "192.168.1.20", "192.168.1.1")};
    UdpMessenger udp(loop, source);

    EXPECT_EQ(udp.pcIps(), (Lines{"192.168.56.1", "192.168.1.20"}));
    EXPECT_EQ(udp.pcIp(), "192.168.1.20");
    EXPECT_EQ(list(false, false, true), (Lines{"00-1A-2B-3C-4D-5E"}));
    EXPECT_EQ(udp.pcMac(), "001A2B3C4D5E");
}

TEST_F(Addresses, AnAdapterThatIsDownIsNeverListed)
{
    AdapterRecord noAddress = adapter("eth1", "", "10.0.0.1");
    AdapterRecord zeroAddress = adapter("eth2", "0.0.0.0", "10.0.0.1");
    source->records = {noAddress, zeroAddress, adapter("wlan0", "10.0.0.7", "10.0.0.1")};

    for (const bool all : {false, true}) {
        EXPECT_EQ(list(all, true, false), (Lines{"10.0.0.7"})) << all;
        EXPECT_EQ(list(all, false, true).size(), 1u) << all;
    }
    EXPECT_EQ(UdpMessenger(loop, source).pcIp(), "10.0.0.7");
}

TEST_F(Addresses, NoAdapterWithAGatewayKeepsTheConfiguredValues)
{
    source->records = {adapter("eth0", "192.168.1.20", "192.168.1.1")};
    UdpMessenger udp(loop, source);
    // The records change after construction, so the refresh finds no adapter with a gateway: pcIp
    // keeps the value just set, an empty MAC setting leaves the MAC found at construction, and
    // pcIps follows the new records.
    source->records = {adapter("vboxnet0", "192.168.56.1", "0.0.0.0", {1, 2, 3, 4, 5, 6})};

    udp.setPcIp("192.168.1.100");
    udp.refreshPcIp();
    udp.setPcMac("");
    EXPECT_EQ(udp.pcIp(), "192.168.1.100");
    EXPECT_EQ(udp.pcMac(), "001A2B3C4D5E");
    EXPECT_EQ(udp.pcIps(), (Lines{"192.168.56.1"}));
}

TEST_F(Addresses, FailedListingGivesOneTextLine)
{
    const std::vector<std::pair<int, std::string>> cases = {
        {AdapterError::NoData, NoAdapterText},
        {AdapterError::NotSupported,
         "GetAdaptersInfo is not supported by the operating system running on the local computer."},
        {EACCES, "GetAdaptersInfo failed with error #13"},
    };
    for (const auto& [code, text] : cases) {
        source->code = code;
        for (const bool macOnly : {false, true})
            EXPECT_EQ(list(false, !macOnly, macOnly), Lines{text}) << code;
    }
    source->code = AdapterError::Ok; // success with nothing in it counts as no data
    EXPECT_EQ(list(true, true, false), Lines{NoAdapterText});
}

TEST_F(Addresses, NoDataGoesIntoPcIPsAndPcIP)
{
    source->code = AdapterError::NoData;
    UdpMessenger udp(loop, source);
    udp.setPcIp("192.168.1.100");
    udp.refreshPcIp();
    // With NoData the failure text replaces even the pcIp set just before, unlike a listing that
    // merely lacks a gateway.
    EXPECT_EQ(udp.pcIps(), Lines{NoAdapterText});
    EXPECT_EQ(udp.pcIp(), NoAdapterText);
}

TEST_F(Addresses, ReportModeGivesEightLinesPerAdapter)
{
    AdapterRecord r = adapter("eth0", "192.168.1.20", "192.168.1.1");
    r.dhcpEnabled = 1;
    r.dhcpServer = "192.168.1.1";
    source->records = {r, adapter("vboxnet0", "192.168.56.1", "0.0.0.0")};

    // With all false vboxnet0, having no gateway, is left out; with all true both adapters give
    // eight lines each, sixteen in all.
    EXPECT_EQ(list(false, false, false),
              (Lines{"Desc: eth0 adapter", "Name: eth0", "MAC: 00-1A-2B-3C-4D-5E", "IP: 192.168.1.20",
                     "Mask: 255.255.255.0", "Gateway: 192.168.1.1", "DHCP enabled: 1", "DHCP: 192.168.1.1"}));
    EXPECT_EQ(list(true, false, false).size(), 16u);
}

TEST_F(Addresses, DirectedBroadcastOfTheInterfaceHoldingTheAddress)
{
    AdapterRecord eth = adapter("eth0", "", "192.168.1.1");
    eth.ips = {{"192.168.1.20", "255.255.255.0", "192.168.1.255"}, {"10.1.0.5", "255.255.0.0", "10.1.255.255"}};
    AdapterRecord tunnel = adapter("tun0", "", "0.0.0.0");
    tunnel.ips = {{"10.8.0.2", "255.255.255.255", ""}};
    source->records = {tunnel, eth};

    // The broadcast field of the exactly matching address entry is returned; tun0's empty
    // broadcast, an unknown or empty address and a failing source all give an empty string.
    EXPECT_EQ(directedBroadcast(*source, "192.168.1.20"), "192.168.1.255");
    EXPECT_EQ(directedBroadcast(*source, "10.1.0.5"), "10.1.255.255"); // a second address counts too
    EXPECT_EQ(directedBroadcast(*source, "10.8.0.2"), "");
    EXPECT_EQ(directedBroadcast(*source, "192.168.1.21"), "");
    EXPECT_EQ(directedBroadcast(*source, ""), "");
    source->code = AdapterError::NoData;
    EXPECT_EQ(directedBroadcast(*source, "192.168.1.20"), "");
}

TEST(RouteTable, DefaultGatewaysPerInterface)
{
    // Addresses as the kernel prints them: the network-order word read on a little-endian host.
    const std::string table = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                              "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
                              "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                              "wlan0\t00000000\tFE01A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                              "wlan0\t00000000\t0102A8C0\t0003\t0\t0\t700\t00000000\t0\t0\t0\n"
                              "tun0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
                              "eth1\t00000000\t0101000A\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
                              "eth2\t0000000A\t0101000A\t0003\t0\t0\t0\t000000FF\t0\t0\t0\n"
                              "broken line\n";
    if (std::endian::native == std::endian::big)
        GTEST_SKIP() << "the table text above is for a little-endian host";
    const std::map<std::string, std::string> expected = {{"eth0", "192.168.1.1"}, {"wlan0", "192.168.1.254"}};
    EXPECT_EQ(parseDefaultGateways(table), expected);
    EXPECT_TRUE(parseDefaultGateways("").empty());
}

TEST(SystemAddresses, ListingThisMachineWorks)
{
    const auto source = makeSystemAdapterSource();
    std::vector<AdapterRecord> records;
    const int code = source->getAdapters(records);
    // On a real machine with no adapters NoData is accepted as well as success.
    ASSERT_TRUE(code == AdapterError::Ok || code == AdapterError::NoData) << code;

    EventLoop loop;
    UdpMessenger udp(loop);
    const Lines ips = udp.pcIps();
    ASSERT_FALSE(ips.empty());
    if (code == AdapterError::NoData) {
        EXPECT_EQ(ips, Lines{NoAdapterText});
        return;
    }
    for (const std::string& ip : ips) {
        EXPECT_TRUE(parseIpv4(ip)) << ip;
        EXPECT_NE(ip.rfind("127.", 0), 0u) << "loopback is not an adapter: " << ip;
    }
    // pcIp may be empty; when set it must be one of pcIps, and pcMac never carries the listing's
    // dashes.
    if (!udp.pcIp().empty()) {
        EXPECT_NE(std::find(ips.begin(), ips.end(), udp.pcIp()), ips.end()) << udp.pcIp();
    }
    EXPECT_TRUE(udp.pcMac().find('-') == std::string::npos) << udp.pcMac();
    EXPECT_FALSE(udp.pcName().empty());
}

} // namespace
