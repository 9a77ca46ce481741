#include "UdpSocket.h"

#include <gtest/gtest.h>

namespace {

void openOnLoopback(UdpSocket& s)
{
    s.CreateSocket();
    s.Bind("127.0.0.1", "0");
    ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
}

TEST(UdpSocket, ReceivedDatagramMakesItsSenderThePeer)
{
    UdpSocket a, b;
    openOnLoopback(a);
    openOnLoopback(b);
    b.Connect("127.0.0.1", std::to_string(a.GetLocalSinPort()));
    b.SendString(std::string("\x7F", 1));
    ASSERT_EQ(b.LastError(), 0);

    EXPECT_EQ(a.RecvPacket(2000), "\x7F");
    EXPECT_EQ(a.GetRemoteSinIP(), "127.0.0.1");
    EXPECT_EQ(a.GetRemoteSinPort(), b.GetLocalSinPort());

    a.SendString("\x79"); // no Connect: goes back to the sender
    EXPECT_EQ(a.LastError(), 0);
    EXPECT_EQ(b.RecvPacket(2000), "\x79");
}

TEST(UdpSocket, EachReceiveIsOneDatagram)
{
    UdpSocket a, b;
    openOnLoopback(a);
    openOnLoopback(b);
    b.Connect("127.0.0.1", std::to_string(a.GetLocalSinPort()));
    b.SendString("first");
    b.SendString("second");
    EXPECT_EQ(a.RecvPacket(2000), "first");
    EXPECT_TRUE(a.CanRead(2000));
    EXPECT_EQ(a.RecvPacket(2000), "second");
}

TEST(UdpSocket, ReceiveTimeOutIsEmptyWith10060)
{
    UdpSocket a;
    openOnLoopback(a);
    EXPECT_EQ(a.RecvPacket(20), "");
    EXPECT_EQ(a.LastError(), 10060);
}

TEST(UdpSocket, BadAddressesAndBusyPortsAreErrors)
{
    UdpSocket a, b;
    openOnLoopback(a);
    for (const auto& [address, port] : {std::pair{"127.0.0.1", "99999"}, std::pair{"127.0.0.1", "88x"},
                                        std::pair{"module.local", "8888"}}) {
        a.Connect(address, port);
        EXPECT_NE(a.LastError(), 0) << address << ":" << port;
    }
    b.CreateSocket();
    b.Bind("127.0.0.1", std::to_string(a.GetLocalSinPort()));
    EXPECT_NE(b.LastError(), 0);
    EXPECT_NE(b.LastErrorDesc().find("bind"), std::string::npos) << b.LastErrorDesc();
}

} // namespace
