// The Windows window's own suite of runs (app_wine_run_tests.exe, Qt's offscreen platform)
// under Wine, against the simulator started here on Linux: a target on a pseudo-terminal
// and a module on loopback; and its text as the display shows it (app_wine_text_tests.exe,
// the program's own platform). scripts/test names the suites in WINDOWS_WINDOW_RUN_TESTS
// and WINDOWS_WINE_TEXT_TESTS.
#include "CliRun.h"
#include "TempPath.h"
#include "WinePath.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(WineWindow, UploadsThroughThePseudoTerminalAndAModuleTheSearchFound)
{
    const char* suite = std::getenv("WINDOWS_WINDOW_RUN_TESTS");
    if (suite == nullptr || *suite == '\0')
        GTEST_SKIP() << "WINDOWS_WINDOW_RUN_TESTS is not set: scripts/test sets it after the Windows build";
    const std::string serialDump = tempPath("serial.bin");
    const std::string moduleDump = tempPath("module.bin");
    ChildProcess serial({simPath(), "serial", "--dump", serialDump});
    const auto ptyLine = serial.readLine();
    ASSERT_TRUE(ptyLine && ptyLine->rfind("PTY ", 0) == 0);
    ChildProcess module(
        {simPath(), "wifi", "--ip", "127.0.0.44", "--data-port", "9044", "--kind", "at", "--dump", moduleDump});
    ASSERT_TRUE(module.waitForLine("MODULE"));

    ChildProcess windows({"/usr/bin/env", "WINE_SIM_PTY=" + windowsPath(ptyLine->substr(4)), "WINE_SIM_MODULE=127.0.0.44:9044",
                          "WINE_SAMPLE_HEX=" + windowsPath(std::string(SAMPLES_DIR) + "/blink.hex"),
                          "QT_QPA_PLATFORM=offscreen", WINE_RUN, suite});
    std::string output;
    while (auto line = windows.readLine(std::chrono::seconds(180)))
        output += *line + "\n";
    EXPECT_EQ(windows.waitExit(std::chrono::seconds(60)), 0) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;

    const std::string expected = readFile(std::string(SAMPLES_DIR) + "/blink.bin");
    ASSERT_EQ(serial.stop(), 0);
    ASSERT_EQ(module.stop(), 0);
    for (const std::string& dump : {serialDump, moduleDump}) {
        const std::string flash = readFile(dump);
        ASSERT_GE(flash.size(), expected.size()) << dump;
        EXPECT_EQ(flash.compare(0, expected.size(), expected), 0) << dump;
    }
}

TEST(WineWindow, EditBoxesShowTheirTextOnTheDisplay)
{
    const char* suite = std::getenv("WINDOWS_WINE_TEXT_TESTS");
    if (suite == nullptr || *suite == '\0')
        GTEST_SKIP() << "WINDOWS_WINE_TEXT_TESTS is not set: scripts/test sets it after the Windows build";
    ChildProcess windows({"/usr/bin/env", "-u", "QT_QPA_PLATFORM", "WINE_TEXT_CHECK=1", WINE_RUN, suite});
    std::string output;
    while (auto line = windows.readLine(std::chrono::seconds(120)))
        output += *line + "\n";
    EXPECT_EQ(windows.waitExit(std::chrono::seconds(60)), 0) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}

} // namespace
