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
            s->CreateSocket();
            s->Bind("127.0.0.1", "0");
            ASSERT_TRUE(s->LastResult().ok()) << s->LastResult().text;
        }
        peer.Connect("127.0.0.1", std::to_string(socket.GetLocalSinPort()));
    }

    void feed(std::initializer_list<std::string> datagrams)
    {
        for (const std::string& d : datagrams)
            peer.SendString(d);
        // Loopback delivers at once; the first read waits for the datagram anyway.
    }
};

TEST_F(Reader, TerminatorKeepsWhatFollowsForTheNextRead)
{
    feed({"A;B", ";C;"});
    for (const char* expected : {"A", "B", "C"}) {
        EXPECT_EQ(reader.RecvTerminated(2000, ";"), expected);
        EXPECT_TRUE(reader.LastResult().ok());
    }
    feed({"x<>y<>"});
    EXPECT_EQ(reader.RecvTerminated(2000, "<>"), "x");
    EXPECT_TRUE(reader.CanReadEx(0)); // "y<>" is held here, no datagram waits
    EXPECT_EQ(reader.RecvPacket(0), "y<>");
}

TEST_F(Reader, LinesEndAtCrLfOrCrLfAcrossDatagrams)
{
    reader.SetConvertLineEnd(true);
    feed({"one\r\ntwo\n", "three\r", "\nfour\r\r\n"});
    for (const char* expected : {"one", "two", "three", "four", ""})
        EXPECT_EQ(reader.RecvTerminated(2000, "\r\n"), expected);
    reader.SetConvertLineEnd(false); // then only the exact terminator counts
    feed({"a\rb\r\n"});
    EXPECT_EQ(reader.RecvTerminated(2000, "\r\n"), "a\rb");
}

TEST_F(Reader, ATimedOutReadKeepsItsBytes)
{
    socket.SetTimeout(30000); // a read that waited on the socket's own time-out would show
    feed({"par"});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(reader.RecvTerminated(50, ";"), "");
    EXPECT_EQ(reader.LastResult().kind, LinkResult::Kind::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)); // the time-out covers the call
    feed({"tial;"});
    EXPECT_EQ(reader.RecvTerminated(2000, ";"), "partial");
}

TEST_F(Reader, PiecesAreJoinedAndAnUnterminatedLastPieceIsKept)
{
    feed({"a;b;c"});
    EXPECT_EQ(reader.RecvPieces(50, ";", "+"), "a+b+c");
    EXPECT_TRUE(reader.LastResult().ok());
    EXPECT_FALSE(reader.CanReadEx(0));
    feed({"lone"});
    EXPECT_EQ(reader.RecvPieces(50, ";", "+"), "lone");
    EXPECT_EQ(reader.RecvPieces(20, ";", "+"), "");
    EXPECT_FALSE(reader.LastResult().ok());
}

TEST_F(Reader, AStopCutsWaitsShort)
{
    stop = true;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(reader.CanReadEx(30000));
    EXPECT_EQ(reader.RecvTerminated(30000, ";"), "");
    EXPECT_FALSE(reader.LastResult().ok());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

} // namespace
