/*
 * Runs the stm32-sim serial subcommand end to end. Each test starts it through SerialSimProcess,
 * talks to its pseudo-terminal with PtyClient, and compares the hex of the replies with the
 * bootloader answers it expects. The tests cover frames split across writes, reopening the port, a
 * SIGUSR1 reset, and loading and dumping flash when a stopping signal arrives. They also check
 * reply pacing by baud rate and erase time, and the version and exit code of direct runs.
 */
#include "HexBytes.h"
#include "PtyClient.h"
#include "SimProcess.h"
#include "TempPath.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {
using namespace std::chrono_literals;

TEST(SerialSim, AnswersFramesSentInPieces)
{
    SerialSimProcess sim({"--chip", "0x410"});
    PtyClient port(sim.ptyPath);
    port.send(bytes("7F"));
    EXPECT_EQ(hex(port.receive(1)), "79");
    port.send(bytes("02"));
    // GET ID's command byte and its complement arrive in two separate writes, yet the reply must
    // still come whole, so the simulator has to keep a partial frame between reads.
    port.send(bytes("FD"));
    // The 0x410 given to --chip comes back as the ID bytes 04 10.
    EXPECT_EQ(hex(port.receive(5)), "79 01 04 10 79");
}

TEST(SerialSim, KeepsServingWhenTheClientReopensThePort)
{
    SerialSimProcess sim({});
    {
        PtyClient port(sim.ptyPath);
        port.send(bytes("7F"));
        ASSERT_EQ(hex(port.receive(1)), "79");
    }
    // The first client's scope closes the port before this one opens the same path, so the
    // simulator must survive the close. It also stays synchronised, because GET VERSION below is
    // answered without a new 0x7F.
    PtyClient again(sim.ptyPath);
    again.send(bytes("01 FE"));
    EXPECT_EQ(hex(again.receive(5)), "79 31 00 00 79");
}

TEST(SerialSim, Sigusr1ResetsTheTargetIntoItsBootloader)
{
    SerialSimProcess sim({});
    PtyClient port(sim.ptyPath);
    port.send(bytes("7F"));
    ASSERT_EQ(hex(port.receive(1)), "79");
    // The signal goes to the running simulator, which must print RESET before the port is used
    // again.
    sim.process.signal(SIGUSR1);
    ASSERT_TRUE(sim.process.waitForLine("RESET"));
    // Unsynchronised again: GET VERSION is ignored, 0x7F synchronises.
    port.send(bytes("01 FE 7F 02 FD"));
    // The default chip answers with ID bytes 04 13, not the 04 10 seen with --chip 0x410.
    EXPECT_EQ(hex(port.receive(6)), "79 79 01 04 13 79");
}

class SerialSimStops : public testing::TestWithParam<int> {};

TEST_P(SerialSimStops, CleanlyAndDumpsTheFlash)
{
    const std::string in = tempPath("in.bin");
    const std::string out = tempPath("out.bin");
    std::string image(1000, '\0');
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 7 + 1);
    std::ofstream(in, std::ios::binary) << image;

    SerialSimProcess sim({"--flash-kb", "16", "--page-size", "1024", "--load", in, "--dump", out});
    PtyClient port(sim.ptyPath);
    port.send(bytes("7F 11 EE 08 00 00 00 08 03 FC"));
    // Four ACKs (sync, command, address, count) come before the four data bytes, because count 03
    // asks for four bytes.
    EXPECT_EQ(hex(port.receive(8)), "79 79 79 79 " + hex(image.substr(0, 4)));
    // Loaded bytes count as programmed; the erased space after them takes a word.
    port.send(bytes("31 CE 08 00 00 00 08 03 00 00 00 00 03"));
    EXPECT_EQ(hex(port.receive(3)), "79 79 1F");
    // Address 0x08000400 is offset 1024, past the 1000 loaded bytes, so the word is accepted. The
    // address checksum 0C is 08 XOR 04, and the data checksum 21 is 03 XOR DE XOR AD XOR BE XOR
    // EF.
    port.send(bytes("31 CE 08 00 04 00 0C 03 DE AD BE EF 21"));
    EXPECT_EQ(hex(port.receive(3)), "79 79 79");

    // Both signal values must end the simulator with exit code 0, and only after that is the dump
    // file read.
    EXPECT_EQ(sim.process.stop(GetParam()), 0);
    std::ifstream dumped(out, std::ios::binary);
    const std::string flash{std::istreambuf_iterator<char>(dumped), std::istreambuf_iterator<char>()};
    // The 16 KiB flash holds the loaded image, then 0xFF to the end, with the written word at
    // offset 1024.
    std::string expected = image + std::string(16 * 1024 - image.size(), '\xFF');
    expected.replace(1024, 4, bytes("DE AD BE EF"));
    EXPECT_TRUE(flash == expected) << "dump of " << flash.size() << " bytes differs";
    std::remove(in.c_str());
    std::remove(out.c_str());
}

INSTANTIATE_TEST_SUITE_P(Signals, SerialSimStops, testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "Sigint" : "Sigterm"; });

struct PacingCase {
    const char* name;
    std::vector<std::string> options;
    const char* request; // after synchronisation
    size_t replySize;
    // Lower bound on the time from sending the request to receiving the whole reply.
    std::chrono::milliseconds atLeast;
};

void PrintTo(const PacingCase& c, std::ostream* os) { *os << c.name; }

class SerialSimPacing : public testing::TestWithParam<PacingCase> {};

// The read count FF asks for 256 bytes, and the three ACKs make 259. In the erase case, count 00
// 09 names ten pages, 0 to 9, and the two reply bytes are the command ACK and the final ACK.
const PacingCase pacingCases[] = {
    // 259 answer bytes of 11 bits at 9600 baud take 297 ms.
    {"BaudPacesAReadReply", {"--baud", "9600"}, "11 EE 08 00 00 00 08 FF 00", 259, 290ms},
    // Ten pages of 30 ms.
    {"EraseTakesItsTimePerPage",
     {"--page-erase-ms", "30", "--page-size", "2048"},
     "44 BB 00 09 00 00 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 08",
     2,
     300ms},
};

TEST_P(SerialSimPacing, DelaysTheAnswer)
{
    SerialSimProcess sim(GetParam().options);
    PtyClient port(sim.ptyPath);
    port.send(bytes("7F"));
    ASSERT_EQ(hex(port.receive(1)), "79");
    // Timing starts after synchronisation, so only the answer to the request itself is measured.
    const auto start = std::chrono::steady_clock::now();
    port.send(bytes(GetParam().request));
    // A 10 s limit leaves room for the paced reply; a reply that comes up short fails the size
    // check below.
    const std::string reply = port.receive(GetParam().replySize, 10s);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(reply.size(), GetParam().replySize);
    EXPECT_EQ(hex(reply.substr(0, 2)), "79 79");
    EXPECT_GE(took, GetParam().atLeast);
}

INSTANTIATE_TEST_SUITE_P(Cases, SerialSimPacing, testing::ValuesIn(pacingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimUsage, VersionIsTheBuildsOwn)
{
    ChildProcess sim({simPath(), "--version"});
    // APP_VERSION is a build macro pasted onto the literal, so the expected text follows the
    // build.
    EXPECT_EQ(sim.readLine(), "stm32-sim " APP_VERSION);
    EXPECT_EQ(sim.waitExit(10s), 0);
}

TEST(SimUsage, BadUsageEndsWithExitCodeTwo)
{
    const std::string big = tempPath("big.bin");
    std::ofstream(big, std::ios::binary) << std::string(16 * 1024 + 1, '\0');
    // Each case must be refused with exit code 2. The last one loads a file one byte larger than
    // its 16 KiB flash.
    const std::vector<std::vector<std::string>> cases{
        {"serial", "--chip", "x"},
        {"serial", "--fault", "mute"},
        {"wifi", "--ip", "127.0.0.2"},
        {"serial", "--flash-kb", "16", "--load", big},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv{simPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess sim(argv);
        // args.back() names the failing case in the message.
        EXPECT_EQ(sim.waitExit(10s), 2) << args.back();
    }
    std::remove(big.c_str());
}
}
