// Names taken from the program file, and start at log-on.
#include "ProgramNames.h"
#include "SettingsFixture.h"
#include "SettingsStore.h"
#include "XdgAutostart.h"

namespace {

struct NameCase {
    std::string path;
    std::string exeBaseName;
    std::string runEntryName;
};

class ProgramName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProgramName, DropsTheFolderAndAnExeEnding)
{
    EXPECT_EQ(exeBaseName(GetParam().path), GetParam().exeBaseName);
    EXPECT_EQ(runEntryName(GetParam().path), GetParam().runEntryName);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ProgramName,
    ::testing::Values(NameCase{"/usr/bin/RoZevuvivuzuVEZ32", "RoZevuvivuzuVEZ32", "RoZevuvivuzuVEZ32"},
                      NameCase{"/opt/q/RoZevuvivuzuVEZ32.exe", "RoZevuvivuzuVEZ32", "RoZevuvivuzuVEZ32"},
                      NameCase{"/opt/q/B.EXE", "B", "B.EXE"}, NameCase{"/opt/q/tool.exe.sh", "tool.exe.sh", "tool"},
                      NameCase{"abc", "abc", "abc"}));

struct ExecCase {
    std::string program;
    std::string argument;
};

class ExecArgument : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecArgument, QuotesWhatTheShellRulesReserve)
{
    EXPECT_EQ(XdgAutostart::execArgument(GetParam().program), GetParam().argument);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ExecArgument,
    ::testing::Values(ExecCase{"/usr/bin/RoZevuvivuzuVEZ32", "/usr/bin/RoZevuvivuzuVEZ32"},
                      ExecCase{"/opt/My Tools/flash", "\"/opt/My Tools/flash\""},
                      ExecCase{"/opt/100%/flash", "/opt/100%%/flash"},
                      ExecCase{"/opt/$x/a\"b`c\\d", "\"/opt/\\$x/a\\\"b\\`c\\\\d\""}));

class StartAtLogon : public TempConfigHome {};

TEST_F(StartAtLogon, IsAnAutostartEntryThatSwitchesOnAndOff)
{
    FakeWindow window;
    SettingsStore store(window, "/opt/q/RoZevuvivuzuVEZ32.exe");
    const auto entry = home / "autostart" / "RoZevuvivuzuVEZ32.desktop";
    EXPECT_FALSE(store.startWithWindows());

    store.setStartWithWindows(true);
    EXPECT_TRUE(store.startWithWindows());
    EXPECT_EQ(readFile(entry), "[Desktop Entry]\nType=Application\nName=RoZevuvivuzuVEZ32\n"
                               "Exec=/opt/q/RoZevuvivuzuVEZ32.exe\n");

    // Switching off removes an entry whoever made it.
    SettingsStore another(window, "/opt/q/RoZevuvivuzuVEZ32.exe");
    another.setStartWithWindows(false);
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(store.startWithWindows());
}

TEST_F(StartAtLogon, ACustomProgramIsEnteredUnderItsOwnName)
{
    FakeWindow window;
    SettingsStore store(window, program);
    store.setCustomRunAppName("/opt/My Tools\\x/flash.sh");
    store.setStartWithWindows(true);
    EXPECT_EQ(readFile(home / "autostart" / "flash.desktop"),
              "[Desktop Entry]\nType=Application\nName=flash\nExec=\"/opt/My Tools\\\\\\\\x/flash.sh\"\n");
}

} // namespace
