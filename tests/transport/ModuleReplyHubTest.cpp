// One socket for the replies of several modules: each datagram goes to the mailbox of
// the module that sent it, and a stranger's is dropped.
#include "ModuleReplyHub.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A module's data socket on a loopback address of its own.
struct FakeModule {
    explicit FakeModule(const char* ip)
    {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, ip, &address.sin_addr);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = std::to_string(ntohs(address.sin_port));
        this->ip = ip;
    }
    ~FakeModule() { ::close(fd); }
    void sendTo(uint16_t hubPort, const std::string& payload) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(hubPort);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        ::sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    std::string receive() const
    {
        char buffer[64];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }
    int fd = -1;
    std::string ip;
    std::string port;
};

TEST(ModuleReplyHub, EachModulesDatagramsReachItsOwnMailboxOnly)
{
    ModuleReplyHub hub;
    std::string error;
    ASSERT_TRUE(hub.Open("127.0.0.1", 0, error)) << error;
    const FakeModule first("127.0.0.2"), second("127.0.0.3"), stranger("127.0.0.4");
    const auto firstBox = hub.Register(first.ip, first.port);
    const auto secondBox = hub.Register(second.ip, second.port);
    ASSERT_TRUE(firstBox && secondBox);
    EXPECT_FALSE(hub.Register("module.local", "8899")) << "names are not looked up";

    // Both send at once, from two threads, while the hub delivers.
    std::thread a([&] {
        for (int i = 0; i < 50; ++i)
            first.sendTo(hub.Port(), "A" + std::to_string(i));
    });
    std::thread b([&] {
        for (int i = 0; i < 50; ++i)
            second.sendTo(hub.Port(), "B" + std::to_string(i));
    });
    stranger.sendTo(hub.Port(), "X");
    a.join();
    b.join();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(firstBox->take(5000), "A" + std::to_string(i));
        EXPECT_EQ(secondBox->take(5000), "B" + std::to_string(i));
    }
    EXPECT_EQ(firstBox->take(50), "") << "the stranger's datagram went nowhere";

    // Sends leave from the shared port to the module named.
    EXPECT_EQ(hub.SendTo(second.ip, second.port, "\x7F"), 0);
    EXPECT_EQ(second.receive(), "\x7F");

    hub.Unregister(first.ip, first.port);
    first.sendTo(hub.Port(), "late");
    second.sendTo(hub.Port(), "next");
    EXPECT_EQ(secondBox->take(5000), "next");
    EXPECT_FALSE(firstBox->waitForOne(50)) << "an unregistered module's datagram is dropped";
}

} // namespace
