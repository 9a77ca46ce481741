#include "UdpTextReader.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// A reader on a loopback socket and a peer that feeds it datagrams.
struct Reader : ::testing::Test {
    UdpSocket socket, peer;
    std::atomic<bool> stop{false};
    UdpTextReader reader{socket, stop};

    void SetUp() override
    {
        for (UdpSocket* s : {&socket, &peer}) {
            s->createSocket();
            s->bind("127.0.0.1", "0");
            ASSERT_TRUE(s->lastResult().ok()) << s->lastResult().text;
        }
        peer.connect("127.0.0.1", std::to_string(socket.getLocalSinPort()));
    }

    void feed(std::initializer_list<std::string> datagrams)
    {
        for (const std::string& d : datagrams)
            peer.sendString(d);
        // Loopback delivers at once; the first read waits for the datagram anyway.
    }
};

TEST_F(Reader, TerminatorKeepsWhatFollowsForTheNextRead)
{
    feed({"A;B", ";C;"});
    for (const char* expected : {"A", "B", "C"}) {
        EXPECT_EQ(reader.recvTerminated(2000, ";"), expected);
        EXPECT_TRUE(reader.lastResult().ok());
    }
    feed({"x<>y<>"});
    EXPECT_EQ(reader.recvTerminated(2000, "<>"), "x");
    EXPECT_TRUE(reader.canReadEx(0)); // "y<>" is held here, no datagram waits
    EXPECT_EQ(reader.recvPacket(0), "y<>");
}

TEST_F(Reader, LinesEndAtCrLfOrCrLfAcrossDatagrams)
{
    reader.setConvertLineEnd(true);
    feed({"one\r\ntwo\n", "three\r", "\nfour\r\r\n"});
    for (const char* expected : {"one", "two", "three", "four", ""})
        EXPECT_EQ(reader.recvTerminated(2000, "\r\n"), expected);
    reader.setConvertLineEnd(false); // then only the exact terminator counts
    feed({"a\rb\r\n"});
    EXPECT_EQ(reader.recvTerminated(2000, "\r\n"), "a\rb");
}

TEST_F(Reader, ATimedOutReadKeepsItsBytes)
{
    socket.setTimeout(30000); // a read that waited on the socket's own time-out would show
    feed({"par"});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(reader.recvTerminated(50, ";"), "");
    EXPECT_EQ(reader.lastResult().kind, LinkResult::Kind::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)); // the time-out covers the call
    feed({"tial;"});
    EXPECT_EQ(reader.recvTerminated(2000, ";"), "partial");
}

TEST_F(Reader, PiecesAreJoinedAndAnUnterminatedLastPieceIsKept)
{
    feed({"a;b;c"});
    EXPECT_EQ(reader.recvPieces(50, ";", "+"), "a+b+c");
    EXPECT_TRUE(reader.lastResult().ok());
    EXPECT_FALSE(reader.canReadEx(0));
    feed({"lone"});
    EXPECT_EQ(reader.recvPieces(50, ";", "+"), "lone");
    EXPECT_EQ(reader.recvPieces(20, ";", "+"), "");
    EXPECT_FALSE(reader.lastResult().ok());
}

TEST_F(Reader, AStopCutsWaitsShort)
{
    stop = true;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(reader.canReadEx(30000));
    EXPECT_EQ(reader.recvTerminated(30000, ";"), "");
    EXPECT_FALSE(reader.lastResult().ok());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

} // namespace
