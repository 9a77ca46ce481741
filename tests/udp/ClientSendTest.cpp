#include "UdpMessengerFixture.h"
#include "UdpSendThread.h"

#include <condition_variable>
#include <mutex>

namespace {

using ClientSend = UdpsTest;

TEST_F(ClientSend, TransmitLineEnd)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "AT+PROGBARTITLE=STM32,BOOT,LOADER"},
        {"CRLF", "AT+PROGBARTITLE=STM32,BOOT,LOADER\r\n"},
        {"crlf", "AT+PROGBARTITLE=STM32,BOOT,LOADER\r\n"},
        {"Cr", "AT+PROGBARTITLE=STM32,BOOT,LOADER\r"},
        {"LF", "AT+PROGBARTITLE=STM32,BOOT,LOADERLF"},
    };
    Peer module;
    for (const auto& [lineEnd, expected] : cases) {
        udp.setUdpLineEndTx(lineEnd);
        udp.udpClientSendTo("127.0.0.1", module.port(), "AT+PROGBARTITLE=STM32,BOOT,LOADER");
        EXPECT_EQ(module.socket.recvPacket(5000), expected) << lineEnd;
    }
}

TEST_F(ClientSend, AnEmptyPayloadSendsNothingAndEndsAtOnce)
{
    Peer module;
    udp.setUdpLineEndTx("CRLF");
    udp.setAnswerWaitMs(20000);
    const auto start = std::chrono::steady_clock::now();
    udp.udpClientSendTo("127.0.0.1", module.port(), "");
    EXPECT_TRUE(udp.threadsRunning());
    ASSERT_TRUE(loop.runUntil([&] { return !udp.threadsRunning(); }, 30s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s); // no wait for answers
    EXPECT_FALSE(module.socket.canRead(0));
}

TEST(SendSocket, BroadcastIsAllowedExactlyWhenTheAddressContains255)
{
    // Only the socket option is looked at: nothing is sent here, and every address is
    // on loopback so that connecting the socket needs no route off this machine.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"127.255.255.255", true}, {"127.0.255.7", true},  {"127.1.2.255", true}, {"127.255.0.1", true},
        {"127.0.0.1", false},      {"127.1.2.25", false}, {"127.25.5.2", false},
    };
    for (const auto& [ip, broadcast] : cases) {
        UdpSocket socket;
        ASSERT_TRUE(openSendSocket(socket, ip, "48899")) << ip << ": " << socket.lastResult().text;
        EXPECT_EQ(socket.broadcastEnabled(), broadcast) << ip;
    }
    UdpSocket socket;
    EXPECT_FALSE(openSendSocket(socket, "127.0.0.1", "port"));
}

TEST_F(ClientSend, TheLoopbackBroadcastGoesOut)
{
    // The system refuses a broadcast destination unless the socket allows broadcast.
    Peer listener("0.0.0.0");
    udp.udpClientSendTo("127.255.255.255", listener.port(), "MODULE-SEARCH");
    EXPECT_EQ(listener.socket.recvPacket(5000), "MODULE-SEARCH");
}

TEST_F(ClientSend, AnswersReachTheMainThreadWithTheirSender)
{
    struct Case {
        std::string lineEndRx;
        std::vector<std::string> datagrams;
        std::string handedOver;
    };
    const std::vector<Case> cases = {
        {"", {"+ok\r\n"}, "+ok\r\n"},
        {"CRLF", {"+ok\r\nREADY\n"}, "+ok\r\nREADY"},
        {"CR", {"one\rtwo\r\n"}, "one\rtwo"},
        {";", {"a;b;"}, "a;b"},
        {"LF", {"okLFmoreLF"}, "okLFmore"}, // "LF" is no name on this side
        {";", {"no terminator"}, "no terminator"},
    };
    for (const Case& c : cases) {
        packets.clear();
        udp.setUdpLineEndRx(c.lineEndRx);
        Peer module;
        udp.udpClientSendTo("127.0.0.1", module.port(), "AT+X");
        ASSERT_EQ(module.socket.recvPacket(5000), "AT+X");
        for (const std::string& d : c.datagrams)
            module.socket.sendString(d); // back to the send thread's socket
        ASSERT_TRUE(waitPackets(1)) << c.lineEndRx;
        EXPECT_EQ(packets[0].data, c.handedOver) << c.lineEndRx;
        EXPECT_EQ(packets[0].hex, "");
        EXPECT_EQ(packets[0].ip, "127.0.0.1");
        EXPECT_EQ(packets[0].port, module.port());
    }
}

TEST_F(ClientSend, TheHandlersAnswerGoesBackAndEveryAnswerWithinASecondCounts)
{
    Peer module;
    response = "ack";
    udp.setUdpLineEndTx("CR");
    udp.udpClientSendTo("127.0.0.1", module.port(), "AT+RST?");
    ASSERT_EQ(module.socket.recvPacket(5000), "AT+RST?\r");
    for (const std::string reply : {"first", "second"}) {
        module.socket.sendString(reply);
        ASSERT_TRUE(waitPackets(packets.size() + 1)) << reply;
        EXPECT_EQ(packets.back().data, reply);
        EXPECT_EQ(module.socket.recvPacket(5000), "ack\r") << reply;
    }
}

TEST_F(ClientSend, CodePageRuleOnBothWays)
{
    Peer module;
    udp.setUtf8(true);
    response = "\xb3"; // ł
    udp.udpClientSendTo("127.0.0.1", module.port(), "Za\xbf\xf3\xb3\xe6");
    ASSERT_EQ(module.socket.recvPacket(5000), "Zażółć");
    module.socket.sendString("gęślą");
    ASSERT_TRUE(waitPackets(1));
    EXPECT_EQ(packets[0].data, "g\xea\x9cl\xb9");
    EXPECT_EQ(module.socket.recvPacket(5000), "ł");
}

// Counts what workers hand to the main thread, so a test can tell that a worker waits in a
// hand-over, and that a worker's last message has arrived.
class WatchedMain : public MainThread {
public:
    explicit WatchedMain(EventLoop& loop) : FLoop(loop) {}
    void post(std::function<void()> fn) override
    {
        FLoop.post([this, fn = std::move(fn)] {
            fn();
            ++postsRun;
        });
    }
    void invoke(std::function<void()> fn) override
    {
        {
            std::lock_guard lock(FMutex);
            ++FInvokes;
        }
        FChanged.notify_all();
        FLoop.invoke([this, fn = std::move(fn)] {
            fn();
            ++served;
        });
    }
    bool waitInvokes(int n)
    {
        std::unique_lock lock(FMutex);
        return FChanged.wait_for(lock, 5s, [&] { return FInvokes >= n; });
    }

private:
    EventLoop& FLoop;
    std::mutex FMutex;
    std::condition_variable FChanged;
    int FInvokes = 0;

public:
    // Run on the main thread; read there only.
    int served = 0;
    int postsRun = 0;
};

TEST(ClientSendLifetime, AnAnswerThatArrivesAfterTheComponentIsGoneIsDropped)
{
    EventLoop loop;
    WatchedMain main(loop);
    Peer module;
    bool handled = false;
    auto udp = std::make_unique<UdpMessenger>(main, std::make_shared<FakeAdapterSource>());
    udp->setAnswerWaitMs(20000);
    udp->onGetPacketUdp = [&](UdpMessenger*, const std::string&, const std::string&, const std::string&,
                              const std::string&, std::string& answer) {
        handled = true;
        answer = "too late";
    };
    udp->udpClientSendTo("127.0.0.1", module.port(), "AT+X");
    ASSERT_EQ(module.socket.recvPacket(5000), "AT+X");
    const std::string threadPort = std::to_string(module.socket.getRemoteSinPort());
    module.socket.sendString("+ok");
    ASSERT_TRUE(main.waitInvokes(1)); // the send thread now waits for the main thread

    udp.reset();
    ASSERT_TRUE(loop.runUntil([&] { return main.served == 1; }, 5s));
    // A send thread's last message to the main thread says it has ended; it ends at once
    // now, without its wait for further answers.
    const auto servedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(loop.runUntil([&] { return main.postsRun == 1; }, 30s));
    EXPECT_LT(std::chrono::steady_clock::now() - servedAt, 10s);
    EXPECT_TRUE(portFreed("0.0.0.0", threadPort, 0ms)); // its socket is closed
    EXPECT_FALSE(handled);
    EXPECT_FALSE(module.socket.canRead(0));
}

} // namespace
