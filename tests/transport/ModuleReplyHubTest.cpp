// One socket for the replies of several modules: each datagram goes to the mailbox of
// the module that sent it, and a stranger's is dropped.
#include "Ipv4Text.h"
#include "ModuleReplyHub.h"
#include "SocketSystem.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// A module's data socket on a loopback address of its own. Under Wine a datagram socket
// bound to one address sends from the machine's first (127.0.0.1): there the modules
// differ by their ports only, which the hub tells apart as well.
struct FakeModule {
    explicit FakeModule(const char* ownIp)
#ifdef _WIN32
        : ip("127.0.0.1")
#else
        : ip(ownIp)
#endif
    {
        sockets::startUp();
        handle = sockets::open(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address = sockets::ipv4SocketAddress(parseIpv4(ip).value_or(0), 0);
        (void)ownIp;
        ::bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
        port = std::to_string(ntohs(address.sin_port));
    }
    ~FakeModule() { sockets::close(handle); }
    void sendTo(uint16_t hubPort, const std::string& payload) const
    {
        sockets::sendBytesTo(handle, payload.data(), payload.size(), sockets::ipv4SocketAddress(0x7F000001, hubPort));
    }
    std::string receive() const
    {
        char buffer[64];
        if (sockets::waitFor(handle, POLLIN, 5000) != 1)
            return {};
        const long n = sockets::receiveBytes(handle, buffer, sizeof buffer, nullptr);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }
    sockets::Handle handle = sockets::Invalid;
    std::string ip;
    std::string port;
};

TEST(ModuleReplyHub, EachModulesDatagramsReachItsOwnMailboxOnly)
{
    ModuleReplyHub hub;
    std::string error;
    ASSERT_TRUE(hub.open("127.0.0.1", 0, error)) << error;
    const FakeModule first("127.0.0.2"), second("127.0.0.3"), stranger("127.0.0.4");
    const auto firstBox = hub.registerModule(first.ip, first.port);
    const auto secondBox = hub.registerModule(second.ip, second.port);
    ASSERT_TRUE(firstBox && secondBox);
    EXPECT_FALSE(hub.registerModule("module.local", "8899")) << "names are not looked up";

    // Both send at once, from two threads, while the hub delivers.
    std::thread a([&] {
        for (int i = 0; i < 50; ++i)
            first.sendTo(hub.port(), "A" + std::to_string(i));
    });
    std::thread b([&] {
        for (int i = 0; i < 50; ++i)
            second.sendTo(hub.port(), "B" + std::to_string(i));
    });
    stranger.sendTo(hub.port(), "X");
    a.join();
    b.join();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(firstBox->take(5000), "A" + std::to_string(i));
        EXPECT_EQ(secondBox->take(5000), "B" + std::to_string(i));
    }
    EXPECT_EQ(firstBox->take(50), "") << "the stranger's datagram went nowhere";

    // Sends leave from the shared port to the module named.
    EXPECT_TRUE(hub.sendTo(second.ip, second.port, "\x7F").ok());
    EXPECT_EQ(second.receive(), "\x7F");

    hub.unregisterModule(first.ip, first.port);
    first.sendTo(hub.port(), "late");
    second.sendTo(hub.port(), "next");
    EXPECT_EQ(secondBox->take(5000), "next");
    EXPECT_FALSE(firstBox->waitForOne(50)) << "an unregistered module's datagram is dropped";
}

TEST(ModuleReplyHub, AFloodingModuleKeepsOnlyItsNewestDatagramsAndAQuietOneIsServedBeside)
{
    ModuleReplyHub hub;
    std::string error;
    ASSERT_TRUE(hub.open("127.0.0.1", 0, error)) << error;
    const FakeModule flooder("127.0.0.2"), quiet("127.0.0.3");
    const auto floodBox = hub.registerModule(flooder.ip, flooder.port);
    const auto quietBox = hub.registerModule(quiet.ip, quiet.port);
    ASSERT_TRUE(floodBox && quietBox);

    // Nobody takes the flooder's datagrams. It sends in bursts the receive buffer holds;
    // the quiet module's answer after each burst shows the hub has taken the burst in.
    constexpr int bursts = 30, burst = 100, mostWaiting = 1024;
    for (int b = 0; b < bursts; ++b) {
        for (int i = 0; i < burst; ++i)
            flooder.sendTo(hub.port(), "F" + std::to_string(b * burst + i));
        quiet.sendTo(hub.port(), "Q" + std::to_string(b));
        ASSERT_EQ(quietBox->take(5000), "Q" + std::to_string(b));
    }
    std::vector<std::string> waiting;
    while (floodBox->waitForOne(0))
        waiting.push_back(floodBox->take(0));
    ASSERT_EQ(waiting.size(), static_cast<size_t>(mostWaiting)) << "the backlog is not bounded";
    EXPECT_EQ(waiting.front(), "F" + std::to_string(bursts * burst - mostWaiting)) << "not the newest kept";
    EXPECT_EQ(waiting.back(), "F" + std::to_string(bursts * burst - 1));
}

} // namespace
