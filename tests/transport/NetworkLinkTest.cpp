// Links to network serial servers: port names, the telnet framing, and the RFC 2217
// link against a server whose answers each test chooses.
#include "FakeComPortServer.h"
#include "FloodingTcpServer.h"
#include "NetworkPortName.h"
#include "Rfc2217BoardLink.h"
#include "TcpBoardLink.h"
#include "TcpStream.h"
#include "Telnet.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// Each accepted text yields its protocol, host and port as text, with no fault reported: tcp and
// socket both mean raw TCP, the brackets are stripped from an IPv6 host, and the leading zero of
// 02000 is kept in the port.
TEST(NetworkPortName, IsReadOrRefused)
{
    struct Case {
        const char* text;
        NetworkPortName::Protocol protocol;
        const char* host;
        const char* port;
    };
    using P = NetworkPortName::Protocol;
    for (const Case& c : {Case{"tcp://127.0.0.1:2000", P::RawTcp, "127.0.0.1", "2000"},
                          Case{"socket://board.lab:7000", P::RawTcp, "board.lab", "7000"},
                          Case{"rfc2217://[::1]:3001", P::Rfc2217, "::1", "3001"},
                          Case{"rfc2217://10.0.0.5:65535", P::Rfc2217, "10.0.0.5", "65535"},
                          Case{"tcp://127.0.0.1:02000", P::RawTcp, "127.0.0.1", "02000"}}) {
        const auto name = parseNetworkPortName(c.text);
        ASSERT_TRUE(name) << c.text;
        EXPECT_EQ(name->protocol, c.protocol) << c.text;
        EXPECT_EQ(name->host, c.host);
        EXPECT_EQ(name->port, c.port);
        EXPECT_EQ(networkPortNameFault(c.text), std::nullopt) << c.text;
    }
    // Without a server's scheme a text is a device's name; with one, a malformed host or
    // port is a mistake said as such, never a device to look for.
    struct Refused {
        const char* text;
        const char* fault; // a part of the fault; nullptr: no network port name at all
    };
    // The first three texts carry no server scheme, so neither call says anything about them;
    // every other text has a scheme and must name its fault, e.g. 000000 is out of range, not a
    // malformed number.
    for (const Refused& r : {Refused{"/dev/ttyUSB0", nullptr},
                             {"udp://host:2000", nullptr},
                             {"telnet://host:23", nullptr},
                             {"tcp://", "no port after the host"},
                             {"tcp://host", "no port after the host"},
                             {"tcp://host:", "no port after the host"},
                             {"tcp://host:0", "port 0 is out of range (1-65535)"},
                             {"tcp://host:70000", "port 70000 is out of range"},
                             {"rfc2217://127.0.0.1:99999", "port 99999 is out of range"},
                             {"rfc2217://127.0.0.1:000000", "out of range"},
                             {"rfc2217://127.0.0.1:-1", "the port is not a decimal number"},
                             {"tcp://host:20x0", "the port is not a decimal number"},
                             {"tcp://:2000", "no host before the port"},
                             {"rfc2217://::1:2000", "an IPv6 address needs brackets"},
                             {"rfc2217://[::1]2000", "no :PORT after the bracketed address"},
                             {"rfc2217://[::1:2000", "no closing ']'"},
                             {"tcp://a b:2000", "no space"},
                             {"tcp://user@host:2000", "'@'"},
                             {"tcp://bench\x1b]0;pwned\x07:2000", "control character"},
                             {"tcp://b\xC3\xA9nch:2000", "outside ASCII"}}) {
        // Labels every failure within this round with the text being tried.
        SCOPED_TRACE(r.text);
        EXPECT_FALSE(parseNetworkPortName(r.text));
        const auto fault = networkPortNameFault(r.text);
        if (!r.fault) {
            EXPECT_EQ(fault, std::nullopt);
            continue;
        }
        ASSERT_TRUE(fault);
        // The fault is matched as a substring, so the words around it may change.
        EXPECT_NE(fault->find(r.fault), std::string::npos) << *fault;
    }
}

TEST(TelnetFraming, DataIsEscapedAndCommandsAreTakenOutWhereverTheyAreCut)
{
    // Each 0xFF is doubled: the two in the input become four.
    EXPECT_EQ(telnet::escape("\x01\xFF\xFF\x02"), "\x01\xFF\xFF\xFF\xFF\x02");
    // The 5-byte payload holds two 0xFF and so grows to 7; with IAC SB 44 before it and IAC SE
    // after, that is 12 bytes.
    EXPECT_EQ(telnet::subnegotiation(44, std::string("\x01\x00\x00\xFF\xFF", 5)),
              std::string("\xFF\xFA\x2C\x01\x00\x00\xFF\xFF\xFF\xFF\xFF\xF0", 12));
    // Data, a doubled 0xFF, a negotiation, a notification with a doubled 0xFF
    // inside, a two-byte command (NOP), more data.
    const std::string stream = std::string("a\xFF\xFF" "b\xFF\xFB\x2C" "c\xFF\xFA\x2C\x6B\xFF\xFF\xFF\xF0" "d\xFF\xF1" "e", 20);
    // Cuts at 0 through 20 split the stream at every point, including inside IAC pairs and the
    // subnegotiation, so the decoder must carry its state from one feed to the next; each cut
    // starts a fresh decoder.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        telnet::Decoder decoder;
        telnet::Decoder::Output out;
        decoder.feed(std::string_view(stream).substr(0, cut), out);
        decoder.feed(std::string_view(stream).substr(cut), out);
        // The literal is split so that b is not read as part of the \xFF hex escape.
        EXPECT_EQ(out.data, "a\xFF" "bcde") << "cut at " << cut;
        ASSERT_EQ(out.negotiations.size(), 1u);
        EXPECT_EQ(out.negotiations[0].verb, telnet::Will);
        EXPECT_EQ(out.negotiations[0].option, 44);
        ASSERT_EQ(out.subnegotiations.size(), 1u);
        // The payload keeps the command byte 0x6B and the undoubled 0xFF, but not the option byte
        // 44.
        EXPECT_EQ(out.subnegotiations[0].payload, "\x6B\xFF");
    }
}

TEST(TelnetFraming, AnEndlessSubnegotiationKeepsItsFirstBytesOnlyAndTheStreamGoesOn)
{
    // A broken peer's subnegotiation of a mebibyte, then data and a normal answer.
    const std::string stream = std::string("\xFF\xFA\x2C\x65", 4) + std::string(1 << 20, '\x11') +
                               std::string("\xFF\xF0" "ok" "\xFF\xFA\x2C\x6B\x08\xFF\xF0", 11);
    telnet::Decoder decoder;
    telnet::Decoder::Output out;
    // The payload keeps at most maxSubnegotiationBytes, starting with the command 0x65; the rest
    // is dropped until IAC SE, after which the data and the second subnegotiation are decoded as
    // usual.
    decoder.feed(stream, out);
    ASSERT_EQ(out.subnegotiations.size(), 2u);
    ASSERT_EQ(out.subnegotiations[0].payload.size(), telnet::maxSubnegotiationBytes) << "the payload grew past its bound";
    EXPECT_EQ(out.subnegotiations[0].payload, std::string("\x65") + std::string(telnet::maxSubnegotiationBytes - 1, '\x11'));
    EXPECT_EQ(out.subnegotiations[1].payload, "\x6B\x08");
    EXPECT_EQ(out.data, "ok");
}

// Waits until pred holds, up to the limit.
bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    // pred is checked before the deadline, so a pred that holds at the limit still counts; it is
    // polled every 5 ms.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string floodBytes(size_t offset, size_t size)
{
    // The bytes the flooding server sends for this range, built from the same pattern.
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = FloodingTcpServer::byteAt(offset + i);
    return bytes;
}

TEST(TcpStreamFlood, AReadTakesNoMoreThanAskedAndTheRestComesNextInOrder)
{
    // The server's default 4096-byte send buffer means nearly all of the 48 KiB waits on this side
    // once finished() holds.
    constexpr size_t total = 48 * 1024, asked = 8192, piece = 4096; // a read takes the socket in pieces
    FloodingTcpServer server(total);
    TcpStream stream;
    ASSERT_TRUE(stream.connect("tcp://flood", "127.0.0.1", std::to_string(server.port()), 5000))
        << stream.lastResult().text;
    // Sent in full through a small send buffer: nearly all of it waits at this end now.
    ASSERT_TRUE(waitUntil([&] { return server.finished(); }));
    ASSERT_TRUE(stream.waitReadable(5000));
    // With pieces of 4096 a read stops once it holds at least 8192, so it returns 8192 to 12287
    // bytes.
    std::string got = stream.readAvailable(asked);
    EXPECT_GE(got.size(), asked);
    EXPECT_LT(got.size(), asked + piece) << "one read took more than it was asked for";
    // Drains the rest in reads of the same size until all 48 KiB have come, or the stream reports
    // it is closed.
    EXPECT_TRUE(waitUntil([&] {
        if (stream.waitReadable(0))
            got += stream.readAvailable(asked);
        return got.size() >= total || stream.closed();
    }));
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing both 48 KiB strings.
    EXPECT_TRUE(got == floodBytes(0, total)) << "bytes lost or out of order";
}

TEST(TcpLinkFlood, DiscardingInputEndsWhileTheServerFloodsAndTheLinkStillWorks)
{
    // A large send buffer: the link's side never runs dry while the discard reads.
    FloodingTcpServer flood(FloodingTcpServer::Endless, 8 << 20);
    TcpBoardLink link("tcp://flood", "127.0.0.1", std::to_string(flood.port()), 5000);
    ASSERT_TRUE(link.open()) << link.lastResult().text;
    // Waits until 4 MiB have left the server, so the discard meets a full and steady stream.
    ASSERT_TRUE(waitUntil([&] { return flood.sent() >= (4u << 20); }));
    // 16 rounds of one read of at most 64 KiB, each overshooting by less than a 4 KiB piece.
    constexpr size_t mostDropped = 16 * (65536 + 4096);
    // The bound is 16 × (65536 + 4096) = 1,114,112 bytes; a discard that kept reading while the
    // flood went on would pass it.
    const size_t dropped = link.discardInput();
    EXPECT_GT(dropped, 0u);
    EXPECT_LE(dropped, mostDropped) << "the discard read on while the server kept sending";
    EXPECT_TRUE(link.canRead(1000)) << "the flood goes on and can still be read";
    EXPECT_FALSE(link.recvPacket(1000).empty());
    EXPECT_TRUE(link.lastResult().ok()) << link.lastResult().text;

    // A well-behaved server beside the flooding one is served as usual.
    FloodingTcpServer good(3);
    // A fixed total of 3 bytes, after which that server keeps its socket open, so the link sees no
    // hang-up.
    TcpBoardLink goodLink("tcp://good", "127.0.0.1", std::to_string(good.port()), 5000);
    ASSERT_TRUE(goodLink.open()) << goodLink.lastResult().text;
    std::string reply;
    EXPECT_TRUE(waitUntil([&] {
        // Each recvPacket waits up to 100 ms, and the pieces are appended until all 3 bytes have
        // come.
        reply += goodLink.recvPacket(100);
        return reply.size() >= 3;
    }));
    EXPECT_EQ(reply, floodBytes(0, 3));
}

Rfc2217Timing quickAnswers()
{
    Rfc2217Timing timing;
    // 300 ms bounds each wait for an answer that never comes in the failure tests; the zero pulse
    // and start times keep the line tests quick.
    timing.answerMs = 300; // these servers answer at once or never
    timing.resetPulseMs = 0;
    timing.bootloaderStartMs = 0;
    return timing;
}

std::unique_ptr<Rfc2217BoardLink> linkTo(const FakeComPortServer& server, BootLineWiring wiring = {})
{
    const std::string port = std::to_string(server.port());
    // The rfc2217 text serves only as the link's name; host and port are passed separately, at
    // 115200 bit/s.
    return std::make_unique<Rfc2217BoardLink>("rfc2217://127.0.0.1:" + port, "127.0.0.1", port, 115200, wiring,
                                              quickAnswers());
}

TEST(Rfc2217Link, OpenSetsTheRemoteLineTo8E1AtTheRateAndPurgesIt)
{
    FakeComPortServer server;
    auto link = linkTo(server);
    ASSERT_TRUE(link->open()) << link->lastResult().text;
    // The echo server confirms each request. Command 1 carries 0x0001C200 = 115200 in big-endian
    // order; then data size 8, parity 3 (even), stop size 1, control 1 (no flow control), and
    // purge 3 (both buffers), as RFC 2217 numbers them.
    EXPECT_EQ(server.requests(),
              (std::vector<std::string>{std::string("\x01\x00\x01\xC2\x00", 5), "\x02\x08", "\x03\x03", "\x04\x01",
                                        "\x05\x01", "\x0C\x03"}));
    // Binary both ways, and the client's side of COM-PORT.
    const std::string raw = server.raw();
    // WILL and DO for option 0 (binary), and WILL for option 44 (COM-PORT).
    for (const char* n : {"\xFF\xFB\x00", "\xFF\xFD\x00", "\xFF\xFB\x2C"})
        EXPECT_NE(raw.find(std::string(n, 3)), std::string::npos);
}

TEST(Rfc2217Link, TargetBytesCrossEscapedBothWays)
{
    FakeComPortServer server;
    auto link = linkTo(server);
    ASSERT_TRUE(link->open()) << link->lastResult().text;
    // The two 0xFF must arrive doubled on the wire, while the server's decoded data shows them
    // single.
    link->sendString("\xFF\x11\xFF");
    EXPECT_TRUE(link->lastResult().ok());
    EXPECT_TRUE(server.waitFor([&] { return server.data().size() >= 3; }));
    EXPECT_EQ(server.data(), "\xFF\x11\xFF");
    EXPECT_NE(server.raw().find("\xFF\xFF\x11\xFF\xFF"), std::string::npos);

    // A reply cut inside a doubled 0xFF, with a modem state notice between.
    server.send("\x79\xFF");
    // The first send ended with the first half of a doubled 0xFF, and this send begins with the
    // second half; then comes a notice under command 107, then the data byte 0x1F.
    server.send(std::string("\xFF\xFF\xFA\x2C\x6B\x00\xFF\xF0\x1F", 9));
    std::string got;
    // Up to 50 reads of 100 ms each, until all three data bytes have come.
    for (int i = 0; i < 50 && got.size() < 3; ++i)
        got += link->recvPacket(100);
    EXPECT_EQ(got, "\x79\xFF\x1F");
    // The notice was taken out as telnet framing, not data, so nothing is left to read or to
    // discard.
    EXPECT_FALSE(link->canRead(0));
    EXPECT_EQ(link->discardInput(), 0u);
}

TEST(Rfc2217Link, AServerThatCannotSetTheLineFailsTheOpenSayingWhat)
{
    struct Case {
        const char* name;
        FakeComPortServer::Policy policy;
        std::optional<bool> acceptComPort;
        const char* says;
    };
    const auto answersParity = [](uint8_t command, const std::string& value) -> std::optional<std::string> {
        return command == 3 ? std::string("\x01") : value; // stays at no parity
    };
    const auto silentOnRate = [](uint8_t command, const std::string& value) -> std::optional<std::string> {
        if (command == 1)
            return std::nullopt;
        return value;
    };
    // false makes the server answer DONT; nullopt leaves WILL unanswered, as a plain TCP server
    // would; parity is answered as 1; the rate is never confirmed, so the link gives up after the
    // 300 ms answerMs.
    for (const Case& c : {Case{"refuses COM-PORT", FakeComPortServer::echo, false, "refuses serial port control"},
                          Case{"plain TCP", FakeComPortServer::echo, std::nullopt, "did not answer serial port control"},
                          Case{"keeps no parity", answersParity, true, "could not set even parity"},
                          Case{"never confirms the rate", silentOnRate, true, "did not confirm the bit rate"}}) {
        SCOPED_TRACE(c.name);
        FakeComPortServer server(c.policy, c.acceptComPort);
        auto link = linkTo(server);
        EXPECT_FALSE(link->open());
        EXPECT_FALSE(link->lastResult().ok());
        EXPECT_NE(link->lastResult().text.find(c.says), std::string::npos) << link->lastResult().text;
    }
}

TEST(Rfc2217Link, BootLinesAreDrivenThroughTheServerAndItsSilenceFailsTheControl)
{
    std::string error;
    // RTS drives BOOT0, and DTR drives reset inverted, as the ! marks.
    const BootLineWiring wiring = *parseBootLines("rts=boot0,dtr=!reset", error);
    FakeComPortServer server;
    auto link = linkTo(server, wiring);
    ASSERT_TRUE(link->open()) << link->lastResult().text;
    EXPECT_TRUE(link->capabilities().boardLines);
    // Counts the requests that open made, so only the line changes are compared below.
    const size_t before = server.requests().size();
    EXPECT_TRUE(link->setBoot0(true).ok());
    EXPECT_TRUE(link->pulseReset().ok());
    const auto requests = server.requests();
    // RTS on (BOOT0 high); DTR off holds reset (inverted), DTR on releases it.
    EXPECT_EQ(std::vector<std::string>(requests.begin() + static_cast<long>(before), requests.end()),
              (std::vector<std::string>{"\x05\x0B", "\x05\x09", "\x05\x08"}));

    // Confirms command 5 only for value 1, which open sends, so the open succeeds but the RTS
    // change gets no answer.
    FakeComPortServer deaf([](uint8_t command, const std::string& value) -> std::optional<std::string> {
        if (command == 5 && value != "\x01")
            return std::nullopt;
        return value;
    });
    auto deafLink = linkTo(deaf, wiring);
    ASSERT_TRUE(deafLink->open()) << deafLink->lastResult().text;
    const ControlResult result = deafLink->setBoot0(true);
    EXPECT_EQ(result.outcome, ControlResult::Outcome::Failed);
    EXPECT_NE(result.text.find("did not confirm rts on"), std::string::npos) << result.text;
}

TEST(Rfc2217Link, DataFloodedWhileALineChangeWaitsKeepsOnlyTheNewestMebibyteAndTheLinkGoesOn)
{
    std::string error;
    const BootLineWiring wiring = *parseBootLines("rts=boot0,dtr=!reset", error);
    FakeComPortServer server;
    // Three mebibytes of target data before the server confirms "RTS on".
    const std::string flood = floodBytes(0, 3 << 20);
    // Queued for the RTS-on request: the server sends the flood first, then the echo that confirms
    // it.
    server.sendBeforeAnswer("\x05\x0B", flood);
    Rfc2217Timing timing = quickAnswers();
    // A long answer time, so the link keeps waiting for the confirmation while the 3 MiB arrive.
    timing.answerMs = 10000; // the flood comes first
    auto link = std::make_unique<Rfc2217BoardLink>("rfc2217://flood", "127.0.0.1", std::to_string(server.port()), 115200,
                                                   wiring, timing);
    ASSERT_TRUE(link->open()) << link->lastResult().text;
    ASSERT_TRUE(link->setBoot0(true).ok()) << link->lastResult().text;
    // recvPacket(0) returns everything held: exactly 1 MiB, the last bytes of the flood, so the
    // first 2 MiB were dropped.
    const std::string kept = link->recvPacket(0);
    EXPECT_EQ(kept.size(), size_t{1} << 20) << "the input buffer grew past its bound";
    EXPECT_TRUE(kept == flood.substr(flood.size() - kept.size())) << "not the newest bytes";

    // Data sent after the flood still arrives, and line control still gets its answers.
    server.send("\x79");
    EXPECT_EQ(link->recvPacket(1000), "\x79");
    EXPECT_TRUE(link->pulseReset().ok());
}

} // namespace
