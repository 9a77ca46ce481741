#pragma once
#include "EventLoop.h"
#include "FakeAdapterSource.h"
#include "UdpMessenger.h"
#include "UdpSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

// A loopback socket playing the module or the client on the other side.
struct Peer {
    UdpSocket socket;
    explicit Peer(const std::string& address = "127.0.0.1")
    {
        socket.createSocket();
        socket.bind(address, "0");
        EXPECT_TRUE(socket.lastResult().ok()) << socket.lastResult().text;
    }
    std::string port() const { return std::to_string(socket.getLocalSinPort()); }
};

// A port nobody holds right now, for a server that must be told its port.
inline std::string freeLoopbackPort() { return Peer().port(); }

// True once ip:port can be bound again, that is once its last holder has closed it.
inline bool portFreed(const std::string& ip, const std::string& port, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        UdpSocket probe;
        probe.createSocket();
        probe.bind(ip, port);
        if (probe.lastResult().ok())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms); // polling a condition with a deadline
    }
}

struct Packet {
    std::string data, hex, ip, port;
};
struct Status {
    bool active;
    int error;
    std::string desc;
};

// The component on an EventLoop with its events recorded; at the end every thread has ended.
struct UdpsTest : ::testing::Test {
    EventLoop loop;
    std::shared_ptr<FakeAdapterSource> adapters = std::make_shared<FakeAdapterSource>();
    UdpMessenger udp{loop, adapters};
    std::vector<Packet> packets;
    std::vector<Status> statuses;
    std::string response; // what the onGetPacketUdp handler answers

    UdpsTest()
    {
        udp.onGetPacketUdp = [this](UdpMessenger* sender, const std::string& data, const std::string& hex,
                                    const std::string& ip, const std::string& port, std::string& answer) {
            EXPECT_EQ(sender, &udp);
            EXPECT_TRUE(answer.empty());
            packets.push_back({data, hex, ip, port});
            answer = response;
        };
        udp.onUdpStatus = [this](UdpMessenger* sender, bool active, int error, const std::string& desc) {
            EXPECT_EQ(sender, &udp);
            statuses.push_back({active, error, desc});
        };
    }

    void TearDown() override
    {
        udp.setUdpActive(false);
        EXPECT_TRUE(loop.runUntil([&] { return !udp.threadsRunning(); }, 10s));
    }

    // Longer than the 5 s read time-out a piece without terminator waits out.
    bool waitPackets(size_t n) { return loop.runUntil([&] { return packets.size() >= n; }, 10s); }
    bool waitStatuses(size_t n) { return loop.runUntil([&] { return statuses.size() >= n; }, 5s); }
};
