// The command-line program against the simulated target: printed lines and exit codes.
#include "CliRun.h"
#include "OptionTable.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

const Lines getLines = {"[ connecting... ]", "[ CONNECTED ]", "[ACK] 0B 31 00 01 02 11 21 31 44 63 73 82 92 [ACK] ",
                        "[ ERASE COMMAND DETECTED = 0x44 ]", "[ DISCONNECTED ]"};

TEST(Cli, GetOverSerialPrintsTheLogLines)
{
    std::unique_ptr<ChildProcess> sim;
    const std::string pty = startSerialSim(sim);
    ASSERT_FALSE(pty.empty());
    const CliResult r = runCli({"--port", pty, "get"});
    EXPECT_EQ(r.lines, getLines);
    EXPECT_EQ(r.exitCode, 0);
}

struct CommandCase {
    const char* name;
    std::vector<std::string> simOptions;
    std::string command;
    Lines tail; // the lines before "[ DISCONNECTED ]"
    int exitCode;
    friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
};

class CliCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CliCommand, PrintsItsResultAndExitCode)
{
    std::unique_ptr<ChildProcess> sim;
    const std::string pty = startSerialSim(sim, GetParam().simOptions);
    ASSERT_FALSE(pty.empty());
    const CliResult r = runCli({"--port", pty, "--baud", "57600", GetParam().command});
    ASSERT_GE(r.lines.size(), GetParam().tail.size() + 1);
    const Lines tail(r.lines.end() - static_cast<long>(GetParam().tail.size()) - 1, r.lines.end() - 1);
    EXPECT_EQ(tail, GetParam().tail);
    EXPECT_EQ(r.lines.back(), "[ DISCONNECTED ]");
    EXPECT_EQ(r.exitCode, GetParam().exitCode);
}

INSTANTIATE_TEST_SUITE_P(
    Serial, CliCommand,
    ::testing::Values(
        CommandCase{"Id", {}, "id",
                    {"[ACK] 01 04 13 [ACK] ", "[ CHIP ID DETECTED = 0x413 ]",
                     "[ CHIP: STM32F405/F407/F415/F417, 512 KB flash ]"},
                    0},
        CommandCase{"Version", {}, "version", {"[ACK] 31 00 00 [ACK] "}, 0},
        CommandCase{"Erase", {"--erase", "0x43"}, "erase", {"[ ERASE CMD END - OK ]"}, 0},
        CommandCase{"Go", {}, "go", {"[ GO JUMP 0x21 - OK ]"}, 0},
        CommandCase{"GoRefused", {"--fault", "nack:0x21"}, "go", {"[ Error: GO JUMP 0x21 - TIMEOUT! ]"}, 1},
        // A refused erase command after a good start-up is what a read-protected chip does.
        CommandCase{"EraseRefused", {"--fault", "nack:0x44"}, "erase",
                    {"[ ERASE CMD - wait... ]",
                     "[ PROTECTED: the chip is read-protected: it refuses reading, writing and erasing. READOUT "
                     "UNPROTECT (unprotect-read) lifts the protection and erases the whole flash ]",
                     "[ Error: ERASE CMD START - REFUSED! ]"},
                    1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cli, SilentTargetTimesOut)
{
    std::unique_ptr<ChildProcess> sim;
    const std::string pty = startSerialSim(sim, {"--fault", "silent"});
    const CliResult r = runCli({"--port", pty, "get"});
    const Lines expected = {"[ connecting... ]", "[ CONNECT TIMEOUT ]", "[ DISCONNECTED ]"};
    EXPECT_EQ(r.lines, expected);
    EXPECT_EQ(r.exitCode, 1);
}

TEST(Cli, MissingPortIsALinkFailure)
{
    const CliResult r = runCli({"--port", "/dev/ttyNOPE", "id"});
    const Lines expected = {"[ connecting... ]",
                            "[ COM PORT ERROR: #6 : /DEV/TTYNOPE - already opened or not exist ]",
                            "[ DISCONNECTED ]"};
    EXPECT_EQ(r.lines, expected);
    EXPECT_EQ(r.exitCode, 3);
}

TEST(Cli, GetOverWifiPrintsTheSameLines)
{
    ChildProcess sim({simPath(), "wifi", "--ip", "127.0.0.2", "--data-port", "8899", "--kind", "esp"});
    ASSERT_TRUE(sim.waitForLine("MODULE"));
    const CliResult r = runCli({"--wifi", "127.0.0.2:8899", "--local-ip", "127.0.0.1", "get"});
    EXPECT_EQ(r.lines, getLines);
    EXPECT_EQ(r.exitCode, 0);
}

TEST(Cli, WifiLineCommandsSucceedWhenSent)
{
    ChildProcess sim({simPath(), "wifi", "--ip", "127.0.0.2", "--data-port", "8899", "--kind", "at"});
    ASSERT_TRUE(sim.waitForLine("MODULE"));
    for (const char* command : {"boot0-high", "reset", "boot0-low"}) {
        const CliResult r = runCli({"--wifi", "127.0.0.2:8899", command});
        EXPECT_EQ(r.lines, (Lines{"[ connecting... ]", "[ DISCONNECTED ]"})) << command;
        EXPECT_EQ(r.exitCode, 0) << command;
    }
    // Nothing answers these commands; a send the system refuses (a broadcast address) fails them.
    const CliResult refused = runCli({"--wifi", "127.255.255.255:8899", "reset"});
    EXPECT_EQ(refused.lines,
              (Lines{"[ connecting... ]", "[ Error: BOOT0/RESET - Cannot send to 127.255.255.255: Permission denied ]",
                     "[ DISCONNECTED ]"}));
    EXPECT_EQ(refused.exitCode, 1);
}

TEST(Cli, SerialLineCommandsFailSayingWhyWhereThePortCannotDriveTheLines)
{
    std::unique_ptr<ChildProcess> sim;
    const std::string pty = startSerialSim(sim);
    ASSERT_FALSE(pty.empty());
    const CliResult unwired = runCli({"--port", pty, "reset"});
    EXPECT_EQ(unwired.lines,
              (Lines{"[ connecting... ]",
                     "[ Error: BOOT0/RESET - this port cannot drive BOOT0/reset: choose the boot lines wiring ]",
                     "[ DISCONNECTED ]"}));
    EXPECT_EQ(unwired.exitCode, 1);
    // A pseudo-terminal has no modem lines: the system refuses them.
    for (const char* command : {"boot0-high", "get"}) {
        const CliResult noLines = runCli({"--port", pty, "--boot-lines", "rts-boot0-dtr-reset", command});
        ASSERT_GE(noLines.lines.size(), 2u) << command;
        EXPECT_EQ(noLines.lines[1].rfind("[ Error: BOOT0/RESET - cannot set rts on " + pty, 0), 0u) << noLines.lines[1];
        EXPECT_EQ(noLines.lines.back(), "[ DISCONNECTED ]");
        EXPECT_EQ(noLines.exitCode, 1) << command;
    }
}

struct UploadLink {
    const char* name;
    bool wifi;
    friend void PrintTo(const UploadLink& c, std::ostream* os) { *os << c.name; }
};

class CliUpload : public ::testing::TestWithParam<UploadLink> {};

TEST_P(CliUpload, LeavesTheSampleInTheSimulatorsFlash)
{
    const std::string dump = tempPath("dump.bin");
    const std::string sample = std::string(SAMPLES_DIR) + "/blink.hex";
    std::unique_ptr<ChildProcess> sim;
    std::vector<std::string> link;
    if (GetParam().wifi) {
        sim = std::make_unique<ChildProcess>(std::vector<std::string>{
            simPath(), "wifi", "--ip", "127.0.0.2", "--data-port", "8899", "--kind", "at", "--dump", dump});
        ASSERT_TRUE(sim->waitForLine("MODULE"));
        link = {"--wifi", "127.0.0.2:8899", "--local-ip", "127.0.0.1"};
    } else {
        const std::string pty = startSerialSim(sim, {"--dump", dump});
        ASSERT_FALSE(pty.empty());
        link = {"--port", pty};
    }
    link.insert(link.end(), {"upload", sample, "--auto-start"});
    const CliResult r = runCli(link);
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_GE(r.lines.size(), 5u);
    // Through the flasher in the chip's RAM, which erases while it writes.
    EXPECT_TRUE(std::any_of(r.lines.begin(), r.lines.end(),
                            [](const std::string& l) { return l.rfind("[ WRITE - FLASHER IN RAM, ", 0) == 0; }));
    EXPECT_EQ(r.lines[r.lines.size() - 5], "[ ERASE CMD END - OK ]");
    EXPECT_EQ(r.lines[r.lines.size() - 4].rfind("[ WRITE CMD END Time: ", 0), 0u);
    EXPECT_EQ(r.lines[r.lines.size() - 3], "[ VERIFY OK - CRC ]");
    EXPECT_EQ(r.lines[r.lines.size() - 2], "[ GO JUMP 0x21 - OK ]");
    EXPECT_EQ(r.lines.back(), "[ DISCONNECTED ]");
    ASSERT_EQ(sim->stop(), 0);
    const std::string expected = readFile(std::string(SAMPLES_DIR) + "/blink.bin");
    const std::string flash = readFile(dump);
    ASSERT_GE(flash.size(), expected.size());
    EXPECT_TRUE(flash.compare(0, expected.size(), expected) == 0);
    EXPECT_EQ(flash.find_first_not_of('\xFF', expected.size()), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Links, CliUpload, ::testing::Values(UploadLink{"Serial", false}, UploadLink{"Wifi", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Cli, RefusedFileIsReportedWithoutTouchingTheTarget)
{
    std::unique_ptr<ChildProcess> sim;
    const std::string pty = startSerialSim(sim, {"--fault", "silent"});
    const std::string bad = tempPath("bad.hex");
    std::ofstream(bad) << ":020000040800F2\n:0400000001020304F3\n:00000001FF\n";
    const CliResult r = runCli({"--port", pty, "upload", bad});
    const Lines expected = {"[ FILE ERROR: line 2: checksum wrong ]", "[ DISCONNECTED ]"};
    EXPECT_EQ(r.lines, expected);
    EXPECT_EQ(r.exitCode, 4);
}

TEST(Cli, SearchListsTheModulesThatPassTheirCheck)
{
    ChildProcess at({simPath(), "wifi", "--ip", "127.0.0.31", "--data-port", "8899", "--kind", "at"});
    ChildProcess esp({simPath(), "wifi", "--ip", "127.0.0.32", "--data-port", "8898", "--kind", "esp"});
    ASSERT_TRUE(at.waitForLine("MODULE"));
    ASSERT_TRUE(esp.waitForLine("MODULE"));
    const CliResult r = runCli({"search", "--local-ip", "127.0.0.1", "--broadcast", "127.255.255.255"});
    ASSERT_EQ(r.lines.size(), 3u) << ::testing::PrintToString(r.lines);
    EXPECT_EQ(r.lines[0].rfind("address", 0), 0u);
    EXPECT_EQ(r.lines[1], "127.0.0.31      8899  UDP      Server   115200   AT-command  SIM-31");
    EXPECT_EQ(r.lines[2], "127.0.0.32      8898  UDP      Server   115200   ESP8266     SIM-32");
    EXPECT_EQ(r.exitCode, 0);

    const CliResult connected = runCli({"connect", "127.0.0.32"});
    EXPECT_EQ(connected.lines, (Lines{"WiFi Connected Success", "ESP8266-based module at 127.0.0.32"}));
    EXPECT_EQ(connected.exitCode, 0);
}

TEST(Cli, SearchListsTheGoodModuleBesideOneThatGoesSilentAndShowsNamesSafely)
{
    ChildProcess good({simPath(), "wifi", "--ip", "127.0.0.33", "--data-port", "8899", "--kind", "esp", "--name",
                       "EVIL\x1b]0;owned\x07\x1b[2J\xff"});
    ChildProcess silent(
        {simPath(), "wifi", "--ip", "127.0.0.34", "--data-port", "8899", "--kind", "at", "--module-fault", "silent-check"});
    ASSERT_TRUE(good.waitForLine("MODULE"));
    ASSERT_TRUE(silent.waitForLine("MODULE"));
    const CliResult r = runCli({"search", "--local-ip", "127.0.0.1", "--broadcast", "127.255.255.255"});
    ASSERT_EQ(r.lines.size(), 2u) << ::testing::PrintToString(r.lines);
    EXPECT_EQ(r.lines[1], "127.0.0.33      8899  UDP      Server   115200   ESP8266     EVIL\\x1B]0;owned\\x07\\x1B[2J\\xFF");
    EXPECT_EQ(r.exitCode, 0);
}

TEST(Cli, SearchEndsOnceItHasAnsweredThoughACheckStillWaitsOnASlowModule)
{
    // Each step of its check takes 1.5 s: the search gives up on it after about 3 s, and
    // the check would go on for 6 s more.
    ChildProcess slow({simPath(), "wifi", "--ip", "127.0.0.35", "--data-port", "8899", "--kind", "at", "--module-fault",
                       "slow-check"});
    ASSERT_TRUE(slow.waitForLine("MODULE"));
    ChildProcess cli({cliPath(), "search", "--local-ip", "127.0.0.1", "--broadcast", "127.255.255.255"});
    const auto answer = cli.readLine(std::chrono::seconds(20));
    const auto answered = std::chrono::steady_clock::now();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "Get WiFi modules list - Timeout (-200)");
    const auto code = cli.waitExit(std::chrono::seconds(20));
    EXPECT_LT(std::chrono::steady_clock::now() - answered, std::chrono::seconds(2));
    EXPECT_EQ(code, 1);
}

TEST(Cli, SearchWithoutModulesPrintsItsStatus)
{
    const CliResult r = runCli({"search", "--broadcast", "127.255.255.255"});
    EXPECT_EQ(r.lines, (Lines{"Get WiFi modules list - Timeout (-200)"}));
    EXPECT_EQ(r.exitCode, 1);
}

class CliUsage : public ::testing::TestWithParam<std::vector<std::string>> {};

// Nothing on stdout; on stderr one line saying what is wrong and where the help is.
TEST_P(CliUsage, IsRefusedWithExitCode2)
{
    EXPECT_TRUE(runCli(GetParam()).lines.empty());
    const auto [lines, exitCode] = runCliWithErrors(GetParam());
    EXPECT_EQ(exitCode, 2);
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("RoZevuvivuzuVEZ32-cli: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("Try 'RoZevuvivuzuVEZ32-cli ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("--help' for more information."), std::string::npos) << lines[1];
}

// Mistakes in the arguments are found before any link opens, and said: a server's port
// name that is no host and port, a read past the last address.
TEST(CliUsageMessage, SaysWhatIsWrongBeforeAnyLinkOpens)
{
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    for (const Case& c :
         {Case{{"--port", "rfc2217://127.0.0.1:0", "get"}, "rfc2217://127.0.0.1:0: port 0 is out of range (1-65535)"},
          Case{{"--port", "rfc2217://127.0.0.1:99999", "get"}, "port 99999 is out of range (1-65535)"},
          Case{{"--port", "rfc2217://127.0.0.1:-1", "get"}, "the port is not a decimal number"},
          Case{{"--port", "rfc2217://::1:4000", "get"}, "an IPv6 address needs brackets"},
          Case{{"--port", "tcp://127.0.0.1", "get"}, "no port after the host"},
          Case{{"--port", "/dev/ttyNOPE", "read", "a.bin", "--length", "0xFFFFFFFF"},
               "--length 0xFFFFFFFF from 0x08000000 runs past the last address"},
          Case{{"--port", "/dev/ttyNOPE", "read", "a.bin", "--address", "0xFFFFFF00", "--length", "0x200"},
               "--length 0x200 from 0xFFFFFF00 runs past the last address"}}) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliResult r = runCliWithErrors(c.args);
        EXPECT_EQ(r.exitCode, 2);
        ASSERT_EQ(r.lines.size(), 2u) << testing::PrintToString(r.lines);
        EXPECT_NE(r.lines[0].find(c.says), std::string::npos) << r.lines[0];
    }
    // A range that ends on the last address is no mistake: the link is tried.
    const CliResult last = runCli({"--port", "/dev/ttyNOPE", "read", tempPath("top.bin"), "--address", "0xFFFFFF00",
                                   "--length", "0x100"});
    EXPECT_EQ(last.exitCode, 3) << testing::PrintToString(last.lines);
}

// Every option the table gives to some commands only, on the first command that does not
// take it: the program refuses it with the option's reason, before any link opens.
TEST(CliUsageMessage, RefusesEachOptionOnACommandThatDoesNotTakeIt)
{
    for (const CliOption& option : cliOptionTable()) {
        if (option.commands.empty())
            continue;
        const auto command = std::find_if(cliCommands().begin(), cliCommands().end(),
                                          [&](const ::CliCommand& c) { return !option.takenBy(c.command); });
        ASSERT_NE(command, cliCommands().end()) << option.names.front();
        std::vector<std::string> args = {"--port", "/dev/ttyNOPE", command->name, option.names.front()};
        // A value the option reads wherever it stands: its place is what is refused.
        if (option.takesValue())
            args.push_back(option.names.front() == "--serial-format" ? "u32le" : "1");
        SCOPED_TRACE(testing::PrintToString(args));
        const CliResult r = runCliWithErrors(args);
        EXPECT_EQ(r.exitCode, 2);
        ASSERT_EQ(r.lines.size(), 2u) << testing::PrintToString(r.lines);
        EXPECT_EQ(r.lines[0], std::string("RoZevuvivuzuVEZ32-cli: ") + option.misplaced);
    }
}

TEST(CliVersion, IsTheBuildsOwn)
{
    const CliResult r = runCli({"--version"});
    EXPECT_EQ(r.lines, (Lines{"RoZevuvivuzuVEZ32-cli " APP_VERSION}));
    EXPECT_EQ(r.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(
    BadArguments, CliUsage,
    ::testing::Values(std::vector<std::string>{"get"}, std::vector<std::string>{"--port", "/dev/ttyS0"},
                      std::vector<std::string>{"--wifi", "127.0.0.2:8899", "--wifi", "127.0.0.2:8899", "get"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "flash"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "--port", "/dev/ttyS0", "get"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "--port", "/dev/ttyS1", "read", "a.bin"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "--targets", "/nonexistent/list", "get"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "--targets", "/dev/zero", "get"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "--baud", "fast", "get"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "--boot-lines", "rts=boot1", "get"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "--boot-lines", "rts=boot0,rts=reset", "get"},
                      std::vector<std::string>{"--wifi", "127.0.0.2:8899", "--boot-lines", "none", "get"},
                      std::vector<std::string>{"--port", "tcp://127.0.0.1:2000", "--baud", "9600", "get"},
                      std::vector<std::string>{"--port", "tcp://127.0.0.1:2000", "--boot-lines", "dtr=!reset", "get"},
                      std::vector<std::string>{"--wifi", "127.0.0.2", "get"},
                      std::vector<std::string>{"--wifi", "127.0.0.2:99999", "get"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "get", "id"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "upload"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "upload", "a.hex", "--hex", "--bin"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "get", "--auto-start"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "unprotect-read"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "get", "--yes"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "upload", "a.bin", "--unprotect-read"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "erase", "--unprotect-read", "--yes"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "protect-write"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "protect-write", "--sectors", "0,256"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "erase", "--pages", "7-3"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "erase", "--pages", "1", "--sectors", "2"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "upload", "a.bin", "--pages", "1"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "upload", "a.bin", "--go-address", "0x08000000"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "upload", "a.bin", "--address", "0x08000002"},
                      std::vector<std::string>{"--port", "/dev/ttyS0", "get", "--address", "0x08000000"},
                      std::vector<std::string>{"search", "--broadcast", "everyone"},
                      std::vector<std::string>{"connect"},
                      std::vector<std::string>{"connect", "module.local"}));

} // namespace
