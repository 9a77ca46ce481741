// The Windows build of the command line, run under Wine, against the simulator running
// here on Linux: the pseudo-terminal as Z:\dev\pts\N (and mapped as a COM port), the
// modules on 127.0.0.x. scripts/test names the .exe in WINDOWS_CLI_EXE after building it.
#include "CliRun.h"
#include "TempPath.h"
#include "WinePath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

class WineCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* exe = std::getenv("WINDOWS_CLI_EXE");
        if (exe == nullptr || *exe == '\0')
            GTEST_SKIP() << "WINDOWS_CLI_EXE is not set: scripts/test sets it after the Windows build";
        FExe = exe;
    }

    // Windows ends its lines with CR LF.
    CliResult run(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {WINE_RUN, FExe});
        ChildProcess cli(args);
        CliResult result;
        while (auto line = cli.readLine(std::chrono::seconds(60))) {
            if (!line->empty() && line->back() == '\r')
                line->pop_back();
            result.lines.push_back(*line);
        }
        result.exitCode = cli.waitExit(std::chrono::seconds(60)).value_or(-1);
        return result;
    }

    // A program of Wine's own (reg); its exit code.
    static int runWine(std::vector<std::string> args)
    {
        args.insert(args.begin(), WINE_RUN);
        ChildProcess program(args);
        while (program.readLine(std::chrono::seconds(60))) {
        }
        return program.waitExit(std::chrono::seconds(60)).value_or(-1);
    }

    std::string FExe;
};

const std::string sampleHex = windowsPath(std::string(SAMPLES_DIR) + "/blink.hex");

void expectSampleIn(const std::string& flash)
{
    const std::string expected = readFile(std::string(SAMPLES_DIR) + "/blink.bin");
    ASSERT_GE(flash.size(), expected.size());
    EXPECT_TRUE(flash.compare(0, expected.size(), expected) == 0);
    EXPECT_EQ(flash.find_first_not_of('\xFF', expected.size()), std::string::npos);
}

void expectVerifiedUpload(const CliResult& r)
{
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_GE(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[r.lines.size() - 2], "[ VERIFY OK ]");
    EXPECT_EQ(r.lines.back(), "[ DISCONNECTED ]");
}

TEST_F(WineCli, GetUploadAndReadOverThePseudoTerminal)
{
    const std::string dump = tempPath("dump.bin");
    std::unique_ptr<ChildProcess> sim;
    const std::string pty = startSerialSim(sim, {"--dump", dump});
    ASSERT_FALSE(pty.empty());
    const std::string port = windowsPath(pty);

    const CliResult get = run({"--port", port, "get"});
    EXPECT_EQ(get.lines, (Lines{"[ connecting... ]", "[ CONNECTED ]",
                                "[ACK] 0B 31 00 01 02 11 21 31 44 63 73 82 92 [ACK] ",
                                "[ ERASE COMMAND DETECTED = 0x44 ]", "[ DISCONNECTED ]"}));
    EXPECT_EQ(get.exitCode, 0);

    expectVerifiedUpload(run({"--port", port, "upload", sampleHex}));

    const std::string readBack = tempPath("read.bin");
    const std::string expected = readFile(std::string(SAMPLES_DIR) + "/blink.bin");
    // Over an older, longer file: it is replaced whole.
    std::ofstream(readBack) << std::string(expected.size() + 100, 'x');
    const CliResult read = run({"--port", port, "read", windowsPath(readBack), "--address", "0x08000000", "--length",
                                std::to_string(expected.size())});
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_EQ(readFile(readBack), expected);

    ASSERT_EQ(sim->stop(), 0);
    expectSampleIn(readFile(dump));
}

// COM5 is how a Windows user names a port: Wine maps it through its dosdevices folder.
TEST_F(WineCli, ComPortNamesReachThePort)
{
    std::unique_ptr<ChildProcess> sim;
    const std::string pty = startSerialSim(sim);
    ASSERT_FALSE(pty.empty());
    const char* prefix = std::getenv("WINEPREFIX");
    ASSERT_NE(prefix, nullptr) << "scripts/test sets WINEPREFIX";
    for (const auto& [device, name] : {std::pair{"com7", "COM7"}, std::pair{"com12", "\\\\.\\COM12"}}) {
        const std::filesystem::path link = std::filesystem::path(prefix) / "dosdevices" / device;
        std::filesystem::remove(link);
        std::filesystem::create_symlink(pty, link);
        const CliResult get = run({"--port", name, "get"});
        std::filesystem::remove(link);
        EXPECT_EQ(get.exitCode, 0) << name;
        ASSERT_GE(get.lines.size(), 2u) << name;
        EXPECT_EQ(get.lines[1], "[ CONNECTED ]") << name;
    }
    // The listing reads the ports Windows registers for its drivers.
    const std::string key = "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM";
    ASSERT_EQ(runWine({"reg", "add", key, "/v", "\\Device\\Serial12", "/t", "REG_SZ", "/d", "COM12", "/f"}), 0);
    const CliResult ports = run({"ports", "--details"});
    runWine({"reg", "delete", key, "/v", "\\Device\\Serial12", "/f"});
    EXPECT_EQ(ports.exitCode, 0);
    EXPECT_NE(std::find(ports.lines.begin(), ports.lines.end(), "COM12\t12\tSerial com port\t\t\t\t\t"),
              ports.lines.end());

    const CliResult missing = run({"--port", "COM9", "get"});
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_EQ(missing.lines.back(), "[ DISCONNECTED ]");
}

// \\.\COM5 is COM5: the batch would open one port twice and count it twice.
TEST_F(WineCli, OnePortUnderTwoNamesIsAUsageError)
{
    const CliResult r = run({"--port", "COM5", "--port", "\\\\.\\com5", "get"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.lines.empty()) << testing::PrintToString(r.lines);
}

TEST_F(WineCli, SearchAndUploadThroughAModule)
{
    const std::string dump = tempPath("dump.bin");
    ChildProcess module({simPath(), "wifi", "--ip", "127.0.0.41", "--data-port", "8899", "--kind", "esp", "--dump",
                         dump});
    ASSERT_TRUE(module.waitForLine("MODULE"));

    const CliResult search = run({"search", "--local-ip", "127.0.0.1", "--broadcast", "127.255.255.255"});
    EXPECT_EQ(search.exitCode, 0);
    EXPECT_NE(std::find(search.lines.begin(), search.lines.end(),
                        "127.0.0.41      8899  UDP      Server   115200   ESP8266     SIM-41"),
              search.lines.end());

    expectVerifiedUpload(run({"--wifi", "127.0.0.41:8899", "--local-ip", "127.0.0.1", "upload", sampleHex}));
    ASSERT_EQ(module.stop(), 0);
    expectSampleIn(readFile(dump));
}

TEST_F(WineCli, RefusedFileTouchesNoTarget)
{
    std::unique_ptr<ChildProcess> sim;
    const std::string pty = startSerialSim(sim, {"--fault", "silent"});
    const std::string bad = tempPath("bad.hex");
    std::ofstream(bad) << ":020000040800F2\n:0400000001020304F3\n:00000001FF\n";
    const CliResult r = run({"--port", windowsPath(pty), "upload", windowsPath(bad)});
    EXPECT_EQ(r.lines, (Lines{"[ FILE ERROR: line 2: checksum wrong ]", "[ DISCONNECTED ]"}));
    EXPECT_EQ(r.exitCode, 4);
}

} // namespace
