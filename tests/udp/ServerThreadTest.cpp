#include "UdpMessengerFixture.h"

namespace {

// The system's own code: errno on Linux, the Winsock code on Windows.
#ifdef _WIN32
constexpr int addressInUse = 10048; // WSAEADDRINUSE
#else
constexpr int addressInUse = EADDRINUSE;
#endif

// The server on a loopback port of its own, and a client that talks to it.
struct Server : UdpsTest {
    std::string port = freeLoopbackPort();
    Peer client;

    void start()
    {
        udp.setUdpLocalIp("127.0.0.1");
        udp.setUdpRxPort(port);
        udp.setUdpActive(true);
        ASSERT_TRUE(waitStatuses(1));
        ASSERT_TRUE(statuses[0].active) << statuses[0].error << " " << statuses[0].desc;
        client.socket.connect("127.0.0.1", port);
    }

    // Sends one datagram and waits for the message the server hands over for it.
    Packet exchange(const std::string& datagram)
    {
        const size_t before = packets.size();
        client.socket.sendString(datagram);
        EXPECT_TRUE(waitPackets(before + 1)) << datagram;
        return packets.size() > before ? packets.back() : Packet{};
    }
};

TEST_F(Server, StartsOnceAndStopsCleanly)
{
    start();
    udp.setUdpRxTimeout(20000); // a stop must not wait out a read
    udp.setUdpActive(true);
    EXPECT_TRUE(udp.udpActive());
    EXPECT_EQ(statuses.size(), 1u);

    const auto stopAt = std::chrono::steady_clock::now();
    udp.setUdpActive(false);
    EXPECT_FALSE(udp.udpActive());
    ASSERT_TRUE(waitStatuses(2));
    EXPECT_LT(std::chrono::steady_clock::now() - stopAt, 10s);
    EXPECT_FALSE(statuses[1].active);
    EXPECT_EQ(statuses[1].error, 0);
    EXPECT_EQ(statuses.size(), 2u);
    EXPECT_TRUE(loop.runUntil([&] { return !udp.threadsRunning(); }, 5s));
    EXPECT_TRUE(portFreed("127.0.0.1", port, 0ms));

    udp.setUdpActive(true); // and it starts again on the same port
    ASSERT_TRUE(waitStatuses(3));
    EXPECT_TRUE(statuses[2].active);
}

TEST_F(Server, ABusyPortIsReportedOnceAndLeavesItInactive)
{
    Peer holder;
    port = holder.port();
    udp.setUdpRxPort(port);
    udp.setUdpActive(true);
    ASSERT_TRUE(waitStatuses(1));
    EXPECT_FALSE(statuses[0].active);
    EXPECT_EQ(statuses[0].error, addressInUse);
    EXPECT_NE(statuses[0].desc.find("bind"), std::string::npos) << statuses[0].desc;
    EXPECT_FALSE(udp.udpActive());
    ASSERT_TRUE(loop.runUntil([&] { return !udp.threadsRunning(); }, 5s));
    EXPECT_EQ(statuses.size(), 1u);
}

TEST_F(Server, PacketModeHandsOverEachDatagramAndAnswersItsSender)
{
    udp.setGetDataAsHex(true);
    udp.setUdpRxTimeout(0);
    response = "OK";
    start();
    const Packet p = exchange("AB");
    EXPECT_EQ(p.data, "AB");
    EXPECT_EQ(p.hex, "HEX(2) 4142\r\n");
    EXPECT_EQ(p.ip, "127.0.0.1");
    EXPECT_EQ(p.port, client.port());
    EXPECT_EQ(client.socket.recvPacket(5000), "OK");
    EXPECT_EQ(udp.udpRxTimeout(), 1); // raised and stored back
}

struct LineCase {
    std::string lineEndRx, data, hex, answer;
};

struct LineMode : Server, ::testing::WithParamInterface<LineCase> {};

TEST_P(LineMode, AppendsTheLineEndToEveryDatagram)
{
    const LineCase& c = GetParam();
    udp.setUdpLineEndRx(c.lineEndRx);
    udp.setGetDataAsHex(true);
    response = "OK";
    start();
    for (int i = 0; i < 2; ++i) {
        const Packet p = exchange("AB");
        EXPECT_EQ(p.data, c.data);
        EXPECT_EQ(p.hex, c.hex);
        EXPECT_EQ(client.socket.recvPacket(5000), c.answer);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, LineMode,
                         ::testing::Values(
                             // Answers take the transmit names, where "LF" is just two letters.
                             LineCase{"LF", "AB\n", "HEX(3) 41420A\r\n", "OKLF"},
                             LineCase{"crlf", "AB\r\n", "HEX(4) 41420D0A\r\n", "OK\r\n"},
                             LineCase{"CR", "AB\r", "HEX(3) 41420D\r\n", "OK\r"}));

TEST_F(Server, TerminatorModeJoinsThePiecesOfAMessage)
{
    udp.setUdpLineEndRx("#");
    udp.setUdpRxTimeout(50);
    response = "got";
    start();
    EXPECT_EQ(exchange("A#B#").data, "AB");
    EXPECT_EQ(client.socket.recvPacket(5000), "got#"); // the answer ends with the same terminator
    // A message whose terminator never comes is taken as it stands after the time-out.
    EXPECT_EQ(exchange("C#tail").data, "Ctail");
    EXPECT_EQ(client.socket.recvPacket(5000), "got#");
}

TEST_F(Server, CodePageRuleAndHexOfTheBytesAsReceived)
{
    udp.setUtf8(true);
    udp.setGetDataAsHex(true);
    response = "\xb3";
    start();
    const Packet p = exchange("ł");
    EXPECT_EQ(p.data, "\xb3");
    EXPECT_EQ(p.hex, "HEX(2) C582\r\n");
    EXPECT_EQ(client.socket.recvPacket(5000), "ł");
}

TEST_F(Server, QueuedDatagramsLeaveInOrderWhileItRuns)
{
    Peer receiver;
    udp.udpServerSendTo("127.0.0.1", receiver.port(), "before start"); // dropped: no server yet
    udp.setUdpLineEndTx("CRLF");
    udp.setUtf8(true);
    start();
    udp.udpServerSendTo("127.0.0.1", receiver.port(), "Q1 \xb3");
    udp.udpServerSendTo("127.0.0.1", receiver.port(), "Q2");
    EXPECT_EQ(receiver.socket.recvPacket(5000), "Q1 ł\r\n");
    EXPECT_EQ(receiver.socket.recvPacket(5000), "Q2\r\n");
    EXPECT_EQ(receiver.socket.getRemoteSinPort(), std::stoi(port)); // sent from the server's socket
}

TEST_F(Server, AThrowingHandlerIsReportedAndTheServerGoesOn)
{
    start();
    udp.onGetPacketUdp = [](UdpMessenger*, const std::string&, const std::string&, const std::string&,
                            const std::string&, std::string& answer) {
        answer = "never sent";
        throw std::runtime_error("boom");
    };
    client.socket.sendString("x");
    ASSERT_TRUE(waitStatuses(2));
    EXPECT_TRUE(statuses[1].active);
    EXPECT_EQ(statuses[1].error, UdpMessenger::ExceptionError);
    EXPECT_EQ(statuses[1].desc, "OnGetPacketUDP error: boom");
    EXPECT_TRUE(udp.udpActive());

    bool handled = false;
    udp.onGetPacketUdp = [&](UdpMessenger*, const std::string& data, const std::string&, const std::string&,
                             const std::string&, std::string& answer) {
        handled = true;
        answer = "echo " + data;
    };
    client.socket.sendString("y");
    ASSERT_TRUE(loop.runUntil([&] { return handled; }, 5s));
    EXPECT_EQ(client.socket.recvPacket(5000), "echo y");
}

} // namespace
