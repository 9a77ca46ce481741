#include "ComputerAddresses.h"
#include "FakeAdapterSource.h"
#include "Ipv4Text.h"
#include "RouteTable.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

using Lines = std::vector<std::string>;
using Kind = AdapterListing::Kind;

struct Addresses : ::testing::Test {
    std::shared_ptr<FakeAdapterSource> source = std::make_shared<FakeAdapterSource>();

    Lines list(AdapterField field, bool all)
    {
        Lines lines{"stale line"};
        EXPECT_TRUE(listAdapters(*source, field, all, lines).ok());
        return lines;
    }
    Lines allIps(const ComputerAddresses& computer)
    {
        Lines ips;
        EXPECT_TRUE(computer.ips(ips).ok());
        return ips;
    }
};

TEST_F(Addresses, WiredWithGatewayAndHostOnlyWithout)
{
    source->records = {adapter("vboxnet0", "192.168.56.1", "0.0.0.0", {0x0A, 0, 0x27, 0, 0, 0}),
                       adapter("eth0", "192.168.1.20", "192.168.1.1")};
    const ComputerAddresses computer(source);

    EXPECT_EQ(allIps(computer), (Lines{"192.168.56.1", "192.168.1.20"}));
    EXPECT_EQ(computer.ip(), "192.168.1.20");
    EXPECT_EQ(list(AdapterField::HardwareAddress, false), (Lines{"00-1A-2B-3C-4D-5E"}));
    EXPECT_EQ(computer.mac(), "001A2B3C4D5E");
}

TEST_F(Addresses, AnAdapterThatIsDownIsNeverListed)
{
    AdapterRecord noAddress = adapter("eth1", "", "10.0.0.1");
    AdapterRecord zeroAddress = adapter("eth2", "0.0.0.0", "10.0.0.1");
    source->records = {noAddress, zeroAddress, adapter("wlan0", "10.0.0.7", "10.0.0.1")};

    for (const bool all : {false, true}) {
        EXPECT_EQ(list(AdapterField::FirstIp, all), (Lines{"10.0.0.7"})) << all;
        EXPECT_EQ(list(AdapterField::HardwareAddress, all).size(), 1u) << all;
    }
    EXPECT_EQ(ComputerAddresses(source).ip(), "10.0.0.7");
}

TEST_F(Addresses, NoAdapterWithAGatewayKeepsTheLastAddress)
{
    source->records = {adapter("eth0", "192.168.1.20", "192.168.1.1")};
    ComputerAddresses computer(source);
    source->records = {adapter("vboxnet0", "192.168.56.1", "0.0.0.0", {1, 2, 3, 4, 5, 6})};

    computer.refreshIp();
    EXPECT_EQ(computer.ip(), "192.168.1.20");
    EXPECT_EQ(computer.mac(), "001A2B3C4D5E");
    EXPECT_EQ(allIps(computer), (Lines{"192.168.56.1"}));
    EXPECT_EQ(ComputerAddresses(source).ip(), "");
}

TEST_F(Addresses, AFailedListingIsAKindWithItsText)
{
    struct Case {
        AdapterListing given;
        Kind kind;
        const char* text;
    };
    for (const Case& c : {
             Case{{Kind::NoAdapter}, Kind::NoAdapter, "No network adapter on the local computer."},
             // Success with nothing in it counts as no adapter.
             Case{{Kind::Listed}, Kind::NoAdapter, "No network adapter on the local computer."},
             Case{{Kind::NotSupported}, Kind::NotSupported,
                  "GetAdaptersInfo is not supported by the operating system running on the local computer."},
             Case{{Kind::SystemFailure, EACCES}, Kind::SystemFailure, "GetAdaptersInfo failed with error #13"},
         }) {
        source->listing = c.given;
        Lines lines{"stale line"};
        const AdapterListing listing = listAdapters(*source, AdapterField::FirstIp, true, lines);
        EXPECT_EQ(listing.kind, c.kind) << c.text;
        EXPECT_EQ(listing.text(), c.text);
        EXPECT_TRUE(lines.empty()) << c.text;

        const ComputerAddresses computer(source);
        EXPECT_EQ(computer.ip(), "") << c.text;
        EXPECT_EQ(computer.mac(), "") << c.text;
    }
}

TEST_F(Addresses, DirectedBroadcastOfTheInterfaceHoldingTheAddress)
{
    AdapterRecord eth = adapter("eth0", "", "192.168.1.1");
    eth.ips = {{"192.168.1.20", "192.168.1.255"}, {"10.1.0.5", "10.1.255.255"}};
    AdapterRecord tunnel = adapter("tun0", "", "0.0.0.0");
    tunnel.ips = {{"10.8.0.2", ""}};
    source->records = {tunnel, eth};

    EXPECT_EQ(directedBroadcast(*source, "192.168.1.20"), "192.168.1.255");
    EXPECT_EQ(directedBroadcast(*source, "10.1.0.5"), "10.1.255.255"); // a second address counts too
    EXPECT_EQ(directedBroadcast(*source, "10.8.0.2"), "");
    EXPECT_EQ(directedBroadcast(*source, "192.168.1.21"), "");
    EXPECT_EQ(directedBroadcast(*source, ""), "");
    source->listing = {Kind::NoAdapter};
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
    const ComputerAddresses computer(makeSystemAdapterSource());
    Lines ips;
    const AdapterListing listing = computer.ips(ips);
    ASSERT_TRUE(listing.ok() || listing.kind == Kind::NoAdapter) << listing.text();
    for (const std::string& ip : ips) {
        EXPECT_TRUE(parseIpv4(ip)) << ip;
        EXPECT_NE(ip.rfind("127.", 0), 0u) << "loopback is not an adapter: " << ip;
    }
    if (!computer.ip().empty()) {
        EXPECT_NE(std::find(ips.begin(), ips.end(), computer.ip()), ips.end()) << computer.ip();
    }
    EXPECT_TRUE(computer.mac().find('-') == std::string::npos) << computer.mac();
    EXPECT_FALSE(computer.name().empty());
}

} // namespace
