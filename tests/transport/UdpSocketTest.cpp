/*
 * Exercises UdpSocket on loopback: a received datagram setting the remote address, filtering by
 * sender, one datagram per receive, timeouts, and rejection of bad addresses and busy ports.
 * Sockets bind to port 0 so the system picks a free port, which tests read back with
 * getLocalSinPort.
 */
#include "UdpSocket.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// ASSERT_TRUE in a void helper ends only this helper, so the calling test goes on running after a
// failed open.
void openOnLoopback(UdpSocket& s)
{
    s.createSocket();
    s.bind("127.0.0.1", "0");
    ASSERT_TRUE(s.lastResult().ok()) << s.lastResult().text;
}

TEST(UdpSocket, ReceivedDatagramMakesItsSenderThePeer)
{
    UdpSocket a, b;
    openOnLoopback(a);
    openOnLoopback(b);
    b.connect("127.0.0.1", std::to_string(a.getLocalSinPort()));
    b.sendString(std::string("\x7F", 1));
    ASSERT_TRUE(b.lastResult().ok());

    EXPECT_EQ(a.recvPacket(2000), "\x7F");
    EXPECT_EQ(a.getRemoteSinIp(), "127.0.0.1");
    EXPECT_EQ(a.getRemoteSinPort(), b.getLocalSinPort());

    a.sendString("\x79"); // no connect: goes back to the sender
    EXPECT_TRUE(a.lastResult().ok());
    EXPECT_EQ(b.recvPacket(2000), "\x79");
}

TEST(UdpSocket, AcceptOnlyFromDropsEveryOtherSendersDatagrams)
{
    UdpSocket receiver, module, intruder, otherPort;
    openOnLoopback(receiver);
    std::map<UdpSocket*, std::string> source; // where each sender's datagrams come from
    for (auto [socket, address] :
         {std::pair{&module, "127.0.0.2"}, std::pair{&intruder, "127.0.0.3"}, std::pair{&otherPort, "127.0.0.2"}}) {
        socket->createSocket();
        socket->bind(address, "0");
        socket->connect("127.0.0.1", std::to_string(receiver.getLocalSinPort()));
        ASSERT_TRUE(socket->lastResult().ok()) << socket->lastResult().text;
        // Each probe is read at once, so the receiver's queue is empty before the filter is set.
        socket->sendString("probe");
        ASSERT_EQ(receiver.recvPacket(2000), "probe");
        source[socket] = receiver.getRemoteSinIp();
    }
    // Wine sends every loopback datagram from 127.0.0.1 whatever the socket is bound to:
    // there only the port tells the senders apart.
    receiver.acceptOnlyFrom(source[&module], std::to_string(module.getLocalSinPort()));
    ASSERT_TRUE(receiver.lastResult().ok());
    intruder.sendString("\x79\x79");
    // After 50 ms nothing is readable, so the filtered datagram is not reported by canRead.
    EXPECT_FALSE(receiver.canRead(50));
    intruder.sendString("\x79");
    otherPort.sendString("\x79"); // the module's address, but not its data port
    module.sendString("reply");
    EXPECT_EQ(receiver.recvPacket(2000), "reply");
    EXPECT_EQ(receiver.getRemoteSinIp(), source[&module]);
    EXPECT_EQ(receiver.recvPacket(50), "") << "the other senders' datagrams are gone, not queued";
}

TEST(UdpSocket, EachReceiveIsOneDatagram)
{
    UdpSocket a, b;
    openOnLoopback(a);
    openOnLoopback(b);
    b.connect("127.0.0.1", std::to_string(a.getLocalSinPort()));
    // Both datagrams are queued before any receive, so the test shows their boundaries are kept
    // and not joined into one read.
    b.sendString("first");
    b.sendString("second");
    EXPECT_EQ(a.recvPacket(2000), "first");
    EXPECT_TRUE(a.canRead(2000));
    EXPECT_EQ(a.recvPacket(2000), "second");
}

TEST(UdpSocket, ReceiveTimeOutIsEmptyAndTimedOut)
{
    UdpSocket a;
    openOnLoopback(a);
    EXPECT_EQ(a.recvPacket(20), "");
    EXPECT_EQ(a.lastResult().kind, LinkResult::Kind::TimedOut);
}

TEST(UdpSocket, BadAddressesAndBusyPortsAreErrors)
{
    UdpSocket a, b;
    openOnLoopback(a);
    for (const auto& [address, port] : {std::pair{"127.0.0.1", "99999"}, std::pair{"127.0.0.1", "88x"},
                                        std::pair{"module.local", "8888"},
                                        std::pair{"", "48899"}, std::pair{"0.0.0.0", "48899"}}) {
        a.connect(address, port);
        EXPECT_FALSE(a.lastResult().ok()) << address << ":" << port;
    }
    b.createSocket();
    // a already holds this port on the same address, so this bind must fail, and the text must
    // name the bind step.
    b.bind("127.0.0.1", std::to_string(a.getLocalSinPort()));
    EXPECT_FALSE(b.lastResult().ok());
    EXPECT_NE(b.lastResult().text.find("bind"), std::string::npos) << b.lastResult().text;
}

} // namespace
