#include "UdpSocket.h"

#include <gtest/gtest.h>

#include <map>

namespace {

void openOnLoopback(UdpSocket& s)
{
    s.CreateSocket();
    s.Bind("127.0.0.1", "0");
    ASSERT_TRUE(s.LastResult().ok()) << s.LastResult().text;
}

TEST(UdpSocket, ReceivedDatagramMakesItsSenderThePeer)
{
    UdpSocket a, b;
    openOnLoopback(a);
    openOnLoopback(b);
    b.Connect("127.0.0.1", std::to_string(a.GetLocalSinPort()));
    b.SendString(std::string("\x7F", 1));
    ASSERT_TRUE(b.LastResult().ok());

    EXPECT_EQ(a.RecvPacket(2000), "\x7F");
    EXPECT_EQ(a.GetRemoteSinIP(), "127.0.0.1");
    EXPECT_EQ(a.GetRemoteSinPort(), b.GetLocalSinPort());

    a.SendString("\x79"); // no Connect: goes back to the sender
    EXPECT_TRUE(a.LastResult().ok());
    EXPECT_EQ(b.RecvPacket(2000), "\x79");
}

TEST(UdpSocket, AcceptOnlyFromDropsEveryOtherSendersDatagrams)
{
    UdpSocket receiver, module, intruder, otherPort;
    openOnLoopback(receiver);
    std::map<UdpSocket*, std::string> source; // where each sender's datagrams come from
    for (auto [socket, address] :
         {std::pair{&module, "127.0.0.2"}, std::pair{&intruder, "127.0.0.3"}, std::pair{&otherPort, "127.0.0.2"}}) {
        socket->CreateSocket();
        socket->Bind(address, "0");
        socket->Connect("127.0.0.1", std::to_string(receiver.GetLocalSinPort()));
        ASSERT_TRUE(socket->LastResult().ok()) << socket->LastResult().text;
        socket->SendString("probe");
        ASSERT_EQ(receiver.RecvPacket(2000), "probe");
        source[socket] = receiver.GetRemoteSinIP();
    }
    // Wine sends every loopback datagram from 127.0.0.1 whatever the socket is bound to:
    // there only the port tells the senders apart.
    receiver.AcceptOnlyFrom(source[&module], std::to_string(module.GetLocalSinPort()));
    ASSERT_TRUE(receiver.LastResult().ok());
    intruder.SendString("\x79\x79");
    EXPECT_FALSE(receiver.CanRead(50));
    intruder.SendString("\x79");
    otherPort.SendString("\x79"); // the module's address, but not its data port
    module.SendString("reply");
    EXPECT_EQ(receiver.RecvPacket(2000), "reply");
    EXPECT_EQ(receiver.GetRemoteSinIP(), source[&module]);
    EXPECT_EQ(receiver.RecvPacket(50), "") << "the other senders' datagrams are gone, not queued";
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

TEST(UdpSocket, ReceiveTimeOutIsEmptyAndTimedOut)
{
    UdpSocket a;
    openOnLoopback(a);
    EXPECT_EQ(a.RecvPacket(20), "");
    EXPECT_EQ(a.LastResult().kind, LinkResult::Kind::TimedOut);
}

TEST(UdpSocket, BadAddressesAndBusyPortsAreErrors)
{
    UdpSocket a, b;
    openOnLoopback(a);
    for (const auto& [address, port] : {std::pair{"127.0.0.1", "99999"}, std::pair{"127.0.0.1", "88x"},
                                        std::pair{"module.local", "8888"},
                                        std::pair{"", "48899"}, std::pair{"0.0.0.0", "48899"}}) {
        a.Connect(address, port);
        EXPECT_FALSE(a.LastResult().ok()) << address << ":" << port;
    }
    b.CreateSocket();
    b.Bind("127.0.0.1", std::to_string(a.GetLocalSinPort()));
    EXPECT_FALSE(b.LastResult().ok());
    EXPECT_NE(b.LastResult().text.find("bind"), std::string::npos) << b.LastResult().text;
}

} // namespace
