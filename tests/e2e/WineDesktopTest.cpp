// The Windows installer and desktop program under Wine, as a user meets them: installed
// silently into an empty Wine prefix, both programs start (no DLL missing), the main
// window appears with its caption and closes when asked, and the uninstaller takes away
// what was installed. scripts/test names the installer and the window probe after the
// Windows build, and runs this under a virtual X display.
#include "ChildProcess.h"
#include "TempPath.h"
#include "VersionText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

class WineDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* setup = std::getenv("WINDOWS_SETUP_EXE");
        const char* probe = std::getenv("WINDOWS_PROBE_EXE");
        if (!setup || !*setup || !probe || !*probe)
            GTEST_SKIP() << "WINDOWS_SETUP_EXE and WINDOWS_PROBE_EXE are not set: scripts/test sets them";
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window needs an X display (scripts/test runs Xvfb)";
        FSetup = setup;
        FProbe = probe;
        FPrefix = tempPath("wine-prefix");
        std::filesystem::remove_all(FPrefix);
    }

    void TearDown() override
    {
        if (FSetup.empty())
            return;
        run({"wineserver", "-k"}, std::chrono::seconds(30));
        std::filesystem::remove_all(FPrefix);
    }

    // Runs a program with this test's own Wine prefix; its exit code (-1: not ended in time).
    int run(std::vector<std::string> args, std::chrono::seconds limit)
    {
        ChildProcess program(withPrefix(std::move(args)));
        while (program.readLine(limit)) {
        }
        return program.waitExit(limit).value_or(-1);
    }

    std::vector<std::string> withPrefix(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"/usr/bin/env", "WINEPREFIX=" + FPrefix.string(), "WINEDEBUG=-all",
                                   "WINEDLLOVERRIDES=mscoree,mshtml="});
        return args;
    }

    std::filesystem::path installed(const std::string& name) const
    {
        return FPrefix / "drive_c" / "RZ" / name;
    }

    std::filesystem::path FPrefix;
    std::string FSetup;
    std::string FProbe;
};

TEST_F(WineDesktop, InstallsSilentlyStartsBothProgramsAndUninstalls)
{
    // An empty prefix: what the installer carries is all the programs have.
    ASSERT_EQ(run({"wine", FSetup, "/S", "/D=C:\\RZ"}, std::chrono::seconds(300)), 0);
    for (const char* file : {"RoZevuvivuzuVEZ32.exe", "RoZevuvivuzuVEZ32-cli.exe", "Qt6Core.dll",
                             "platforms/qwindows.dll", "uninstall.exe"})
        EXPECT_TRUE(std::filesystem::exists(installed(file))) << file;

    ChildProcess cli(withPrefix({"wine", "C:\\RZ\\RoZevuvivuzuVEZ32-cli.exe", "--version"}));
    const auto versionLine = cli.readLine(std::chrono::seconds(60));
    ASSERT_TRUE(versionLine.has_value());
    EXPECT_NE(versionLine->find(APP_VERSION), std::string::npos) << *versionLine;
    EXPECT_EQ(cli.waitExit(std::chrono::seconds(30)), 0);

    ChildProcess window(withPrefix({"wine", "C:\\RZ\\RoZevuvivuzuVEZ32.exe"}));
    const std::string caption = "Qs Revevovaru RAR32  " + versionText(APP_VERSION);
    EXPECT_EQ(run({"wine", FProbe, "close", caption, "90000"}, std::chrono::seconds(120)), 0);
    EXPECT_EQ(window.waitExit(std::chrono::seconds(60)), 0) << "the program did not end when its window closed";

    // In place (_?=): the uninstaller otherwise copies itself away and returns at once.
    EXPECT_EQ(run({"wine", installed("uninstall.exe").string(), "/S", "_?=C:\\RZ"}, std::chrono::seconds(120)), 0);
    EXPECT_FALSE(std::filesystem::exists(installed("RoZevuvivuzuVEZ32.exe")));
    EXPECT_FALSE(std::filesystem::exists(installed("platforms/qwindows.dll")));
}

} // namespace
