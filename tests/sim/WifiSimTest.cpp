/*
 * Starts a simulated WiFi module process on a loopback address of its own and drives it over UDP:
 * text commands go to the command port and raw bytes go to the data port. The parameterised suite
 * sends a whole sequence before it reads anything, then matches the data-port replies in order as
 * hex. The remaining tests cover the setup dialogue, the answer to a search word for both module
 * kinds, a search by broadcast, unicasts meant for other addresses, and the trace lines that the
 * process prints.
 */
#include "HexBytes.h"
#include "SimProcess.h"
#include "UdpClient.h"

#include <gtest/gtest.h>
#include <map>

// Each test owns a module address of its own (127.0.0.41 and up), so tests
// running side by side never bind the same address.
namespace {
using namespace std::chrono_literals;

// Searches and AT commands go to this port, and their replies must come back from it.
constexpr uint16_t CommandPort = 48899;
// Each simulated module is started with this data port, so every data reply must come from it.
constexpr uint16_t DataPort = 47000;
// The word a search sends; the esp test shows that a module started with --access-word answers its
// own word instead.
const std::string AccessWord = "QW-K74PLUMBORANGE";

// One datagram of a sequence; command selects CommandPort, otherwise DataPort.
struct Send {
    bool command;
    std::string payload;
};
Send cmd(const char* text) { return {true, text}; }
// hexText is spaced hex such as "01 FE", which bytes() turns into raw bytes.
Send data(const char* hexText) { return {false, bytes(hexText)}; }
const Send Boot0High = cmd("AT+BOOT0_HI?\r");
const Send Boot0Low = cmd("AT+BOOT0_LO?\r");
const Send Reset = cmd("AT+RST?\r");

// A parameter of WifiSimSequence: every reply it reads must come from DataPort, so no command in
// sends may draw a reply that arrives first.
struct SequenceCase {
    const char* name;
    const char* ip;
    std::vector<Send> sends;              // sent at once, without waiting for replies
    std::vector<std::string> dataReplies; // in order, as hex
};

// Makes gtest name a failing parameter by its case name instead of dumping its fields.
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class WifiSimSequence : public testing::TestWithParam<SequenceCase> {};

// Each sequence is built so that a wrong state shows in the first replies.
const SequenceCase sequenceCases[] = {
    {"StartsInTheApplicationUntilResetWithBoot0High",
     "127.0.0.60",
     {data("7F"), data("01 FE"), Boot0High, Reset, data("7F"), data("02 FD")},
     {"79", "79 01 04 13 79"}},
    {"ResetWithBoot0LowRunsTheApplication",
     "127.0.0.61",
     {Boot0High, Reset, data("7F"), Boot0Low, Reset, data("7F"), data("00 FF"), Boot0High, Reset, data("7F"),
      data("01 FE")},
     {"79", "79", "79 31 00 00 79"}},
    {"ResetLeavesTheBootloaderUnsynchronised",
     "127.0.0.62",
     {Boot0High, Reset, data("7F"), Reset, data("01 FE"), data("7F"), data("02 FD")},
     {"79", "79", "79 01 04 13 79"}},
    {"GoStartsTheApplication",
     "127.0.0.63",
     {Boot0High, Reset, data("7F"), data("21 DE"), data("08 00 00 00 08"), data("7F"), data("01 FE"), Reset,
      data("7F")},
     {"79", "79", "79", "79"}},
    {"AllAnswersToOneDatagramComeAsOne",
     "127.0.0.64",
     {Boot0High, Reset, data("7F 00 FF")},
     {"79 79 0B 31 00 01 02 11 21 31 44 63 73 82 92 79"}},
    {"AReadReplyIsOneDatagram",
     "127.0.0.65",
     {Boot0High, Reset, data("7F"), data("11 EE"), data("08 00 00 00 08"), data("FF 00")},
     {"79", "79", "79", "79 " + hex(std::string(256, '\xFF'))}},
};

TEST_P(WifiSimSequence, AnswersOnTheDataPort)
{
    // Each case has its own address, so the sequence cases can run alongside the other tests.
    const std::string ip = GetParam().ip;
    WifiSimProcess sim(ip, DataPort, "at");
    UdpClient client;
    // All datagrams go out back to back, so the module sees the whole order before it answers
    // anything.
    for (const Send& s : GetParam().sends)
        client.sendTo(ip, s.command ? CommandPort : DataPort, s.payload);
    for (const std::string& expected : GetParam().dataReplies) {
        // Waits up to the default five seconds; an empty result ends the case through the ASSERT
        // below.
        const auto reply = client.receive();
        ASSERT_TRUE(reply) << "no reply, expected " << expected;
        EXPECT_EQ(reply->fromIp, ip);
        EXPECT_EQ(reply->fromPort, DataPort);
        // Compared as hex, so a mismatch shows the bytes and not unprintable characters.
        EXPECT_EQ(hex(reply->payload), expected);
    }
}

// The case name becomes the test name, so every name must be a valid gtest identifier.
INSTANTIATE_TEST_SUITE_P(Cases, WifiSimSequence, testing::ValuesIn(sequenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WifiSim, AtModuleRunsTheSetupDialogue)
{
    const std::string ip = "127.0.0.41";
    WifiSimProcess sim(ip, DataPort, "at", {"--customer-id", "CUST7", "--name", "Bench"});
    UdpClient client;
    // Each pair is a datagram and the full reply expected for it.
    const std::pair<std::string, std::string> dialogue[] = {
        {AccessWord, "127.0.0.41,ACCF23000029,Bench"},
        {"+ok", ""}, // no reply: the next one answers the next command
        {"AT+\r", "+ok\r\n\r\n"},
        {"AT+CID\r", "+ok=CUST7\r\n\r\n"},
        {"AT+NETP=?\r", "+ok=UDP,Server,47000,127.0.0.41\r\n\r\n"},
        {"AT+UART\r", "+ok=115200,8,1,None,NFC\r\n\r\n"},
    };
    for (const auto& [sent, expected] : dialogue) {
        client.sendTo(ip, CommandPort, sent);
        // An empty expectation sends without reading, so the next receive gets the answer to the
        // next command.
        if (expected.empty())
            continue;
        const auto reply = client.receive();
        ASSERT_TRUE(reply) << "no reply to " << sent;
        EXPECT_EQ(reply->payload, expected);
        EXPECT_EQ(reply->fromIp, ip);
        EXPECT_EQ(reply->fromPort, CommandPort);
    }
}

TEST(WifiSim, EspModuleDescribesItsDataPortForItsOwnAccessWord)
{
    const std::string ip = "127.0.0.42";
    WifiSimProcess sim(ip, DataPort, "esp", {"--baud", "57600", "--access-word", "OPEN-SESAME"});
    UdpClient client;
    // Sent before the module's own word; the single receive then checks that the first reply is
    // the one for "OPEN-SESAME".
    client.sendTo(ip, CommandPort, AccessWord);
    client.sendTo(ip, CommandPort, "OPEN-SESAME");
    const auto reply = client.receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->payload, "ESP8266:ext#info:47000,UDP,Server,57600,");
    EXPECT_EQ(reply->fromIp, ip);
}

TEST(WifiSim, ModulesAnswerASearchSentToTheBroadcastAddress)
{
    WifiSimProcess at("127.0.0.43", DataPort, "at");
    WifiSimProcess esp("127.0.0.44", DataPort, "esp", {"--name", "Lab"});
    UdpClient client;
    client.allowBroadcast();
    client.sendTo("127.255.255.255", CommandPort, AccessWord);

    const std::map<std::string, std::string> expected{{"127.0.0.43", "127.0.0.43,ACCF2300002B,SIM-43"},
                                                      {"127.0.0.44", "127.0.0.44,ACCF2300002C,Lab"}};
    std::map<std::string, std::string> found;
    // The loop stops once both modules have answered or after five seconds; each receive waits at
    // most one second, so silence cannot hold it much past the deadline.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (found.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
        const auto reply = client.receive(1s);
        // Modules of tests running alongside may answer too.
        if (reply && expected.count(reply->fromIp)) {
            EXPECT_EQ(reply->fromPort, CommandPort);
            // Keyed by sender address, so a module that answers twice overwrites its entry and is
            // not counted twice.
            found[reply->fromIp] = reply->payload;
        }
    }
    EXPECT_EQ(found, expected);
}

TEST(WifiSim, IgnoresUnicastsForOtherAddresses)
{
    const std::string ip = "127.0.0.45";
    WifiSimProcess sim(ip, DataPort, "esp");
    UdpClient client;
    // No module holds 127.0.0.199; were that taken for a search, its reply would come first.
    client.sendTo("127.0.0.199", CommandPort, AccessWord);
    client.sendTo(ip, CommandPort, AccessWord);
    const auto reply = client.receive();
    ASSERT_TRUE(reply);
    // With no --baud given, the reply shows 115200.
    EXPECT_EQ(reply->payload, "ESP8266:ext#info:47000,UDP,Server,115200,");
}

TEST(WifiSim, TracesDatagramsInArrivalOrderAndShowsProgress)
{
    const std::string ip = "127.0.0.46";
    // With --trace the process prints one line per datagram it takes in, and these lines are read
    // back below.
    WifiSimProcess sim(ip, DataPort, "at", {"--trace"});
    UdpClient client;
    client.sendTo(ip, CommandPort, "AT+BOOT0_HI?\r");
    client.sendTo(ip, DataPort, bytes("7F"));
    client.sendTo(ip, CommandPort, "AT+RST?\r");
    client.sendTo(ip, DataPort, bytes("01 02"));
    // Sent with no trailing carriage return, unlike the other commands; the module still reports
    // progress 42.
    client.sendTo(ip, CommandPort, "AT+PROGBARPR=42,0");
    const std::vector<std::string> expected{
        "TRACE cmd 41 54 2B 42 4F 4F 54 30 5F 48 49 3F 0D",
        "TRACE data 7F",
        "TRACE cmd 41 54 2B 52 53 54 3F 0D",
        "TRACE data 01 02",
        "TRACE cmd " + hex("AT+PROGBARPR=42,0"),
        "PROGRESS 42",
    };
    // Reads lines in order, so a trace line out of arrival order, even across the two ports, fails
    // the test.
    for (const std::string& line : expected)
        EXPECT_EQ(sim.process.readLine(), line);
}
}
