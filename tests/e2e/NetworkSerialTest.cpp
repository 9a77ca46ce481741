// Boards behind a network serial server: the real ser2net serves the simulator's
// pseudo-terminal on loopback, and the command line uploads through its raw TCP and
// its RFC 2217 ports; the boot lines go through the simulator's own RFC 2217 front.
#include "CliRun.h"
#include "LoopbackTcp.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

class NetworkSerial : public ::testing::Test {
protected:
    // ser2net in the foreground with one connection: accepter in front of the pty.
    // line: the port's setting in ser2net's configuration, as "115200e81".
    void startServer(const std::string& accepter, const std::string& pty, const std::string& line)
    {
        port = freeLoopbackPort();
        const std::string config = tempPath("ser2net.yaml");
        std::ofstream(config) << "%YAML 1.1\n---\nconnection: &board\n    accepter: " << accepter << ",127.0.0.1,"
                              << port << "\n    connector: serialdev," << pty << "," << line << ",local\n";
        // No UUCP lock files and a pid file of its own: nothing outlives the test.
        server = std::make_unique<ChildProcess>(std::vector<std::string>{
            "/usr/sbin/ser2net", "-n", "-d", "-u", "-P", tempPath("ser2net.pid"), "-c", config});
        for (int i = 0; i < 100 && !acceptsOnLoopback(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(acceptsOnLoopback(port)) << "ser2net did not start";
        // The probe above was a client of its own; let ser2net see it gone.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    int port = 0;
    std::unique_ptr<ChildProcess> server;
};

// Bytes a telnet link must escape or could take for its own: 0xFF, 0xFD, 0xFE.
std::string awkwardImage()
{
    std::string bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += "\xFF\xFD\xFE\x0D\x0A\x00\x11"[i % 7];
    return bytes;
}

struct ServerCase {
    const char* accepter;
    const char* line;   // the port's setting in ser2net's configuration
    const char* scheme; // how the tool names the port
    std::vector<std::string> options;
    friend void PrintTo(const ServerCase& c, std::ostream* out) { *out << c.accepter << " " << c.line; }
};

class Ser2net : public NetworkSerial, public ::testing::WithParamInterface<ServerCase> {};

// Over RFC 2217 the server's port starts at 9600 8N1: only the link's own
// settings let the target (115200 8E1) hear anything.
TEST_P(Ser2net, UploadLandsWholeWithBytesTelnetMustEscape)
{
    const std::string dump = tempPath("dump.bin");
    std::unique_ptr<ChildProcess> sim;
    const std::string pty = startSerialSim(sim, {"--dump", dump, "--baud", "115200"});
    ASSERT_FALSE(pty.empty());
    startServer(GetParam().accepter, pty, GetParam().line);
    const std::string image = tempPath("awkward.bin");
    std::ofstream(image, std::ios::binary) << awkwardImage();
    std::vector<std::string> args = {"--port", GetParam().scheme + std::string("127.0.0.1:") + std::to_string(port)};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    args.insert(args.end(), {"upload", image});
    const CliResult r = runCli(args);
    EXPECT_EQ(r.exitCode, 0) << ::testing::PrintToString(r.lines);
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "[ VERIFY OK - CRC ]"), r.lines.end());
    server->stop();
    sim->stop();
    EXPECT_EQ(readFile(dump).substr(0, 3000), awkwardImage());
}

INSTANTIATE_TEST_SUITE_P(Accepters, Ser2net,
                         ::testing::Values(ServerCase{"tcp", "115200e81", "tcp://", {}},
                                           ServerCase{"telnet(rfc2217)", "9600n81", "rfc2217://", {"--baud", "115200"}}),
                         [](const auto& info) { return std::string(info.param.scheme).substr(0, 3); });

// The simulator's RFC 2217 front with the board's BOOT0 on RTS and reset on DTR (inverted).
class SimulatedServer : public ::testing::Test {
protected:
    std::string start(std::vector<std::string> options)
    {
        options.insert(options.begin(), {simPath(), "rfc2217", "--listen", "127.0.0.1:0", "--baud", "115200"});
        sim = std::make_unique<ChildProcess>(options);
        const auto line = sim->readLine();
        return line && line->rfind("RFC2217 ", 0) == 0 ? line->substr(8) : std::string();
    }
    std::unique_ptr<ChildProcess> sim;
};

TEST_F(SimulatedServer, BootLinesEnterTheBootloaderAndLeaveTheProgramRunning)
{
    const std::string dump = tempPath("dump.bin");
    const std::string address = start({"--boot-lines", "rts=boot0,dtr=!reset", "--dump", dump});
    ASSERT_FALSE(address.empty());
    const std::string image = tempPath("awkward.bin");
    std::ofstream(image, std::ios::binary) << awkwardImage();
    const CliResult r = runCli({"--port", "rfc2217://" + address, "--boot-lines", "rts=boot0,dtr=!reset", "upload",
                                image});
    EXPECT_EQ(r.exitCode, 0) << ::testing::PrintToString(r.lines);
    EXPECT_TRUE(sim->waitForLine("BOARD bootloader"));
    EXPECT_TRUE(sim->waitForLine("BOARD application")) << "the run ends with the program running";
    sim->stop();
    EXPECT_EQ(readFile(dump).substr(0, 3000), awkwardImage());
}

// A raw connection sets nothing: the port stays at 9600 8N1 and the target hears noise.
TEST_F(SimulatedServer, WithoutTheLinksLineSettingsTheTargetDoesNotAnswer)
{
    const std::string address = start({});
    ASSERT_FALSE(address.empty());
    EXPECT_EQ(runCli({"--port", "tcp://" + address, "get"}).exitCode, 1);
    EXPECT_EQ(runCli({"--port", "rfc2217://" + address, "--baud", "115200", "get"}).exitCode, 0);
}

TEST_F(NetworkSerial, AServerThatIsNotThereOrDoesNotSpeakRfc2217IsALinkFailure)
{
    EXPECT_EQ(runCli({"--port", "tcp://127.0.0.1:" + std::to_string(freeLoopbackPort()), "get"}).exitCode, 3);
    // A plain listener never answers the telnet options: a bounded failure, not a hang.
    int listening = 0;
    const int listener = listenOnLoopback(listening);
    EXPECT_EQ(runCli({"--port", "rfc2217://127.0.0.1:" + std::to_string(listening), "get"}).exitCode, 3);
    ::close(listener);
}

} // namespace
