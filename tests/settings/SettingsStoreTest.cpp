// Named settings in the per-user JSON file: defaults, kinds, failures, and the file itself.
#include "SettingsFixture.h"
#include "SettingsStore.h"

#include <nlohmann/json.hpp>

#include <signal.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using nlohmann::json;

class NamedSettings : public TempConfigHome {
protected:
    FakeWindow window;
};

TEST_F(NamedSettings, NothingStoredGivesTheDefaultsAndWritesNothing)
{
    SettingsStore store(window, program);
    EXPECT_EQ(store.read("comport", "COM1"), "COM1");
    EXPECT_EQ(store.read("uart_wifi", 0), 0);
    EXPECT_EQ(store.read("use_hardware_boot0_rst_lines", true), true);
    EXPECT_FALSE(std::filesystem::exists(configFolder()));
}

TEST_F(NamedSettings, EachKindSurvivesARoundTripAndIsStoredAsItsKind)
{
    SettingsStore store(window, program);
    ASSERT_TRUE(store.write("comport", "COM4"));
    ASSERT_TRUE(store.write("wifi_name", std::string("Modu\xC5\x82 \"A\"\\1")));
    ASSERT_TRUE(store.write("uart_wifi", 1));
    ASSERT_TRUE(store.write("offset", -2147483647 - 1));
    ASSERT_TRUE(store.write("autostart", true));
    ASSERT_TRUE(store.write("use_hardware_boot0_rst_lines", false));

    // A second store of the same program (the other window) reads them back.
    FakeWindow list;
    list.formName = "frmWiFiList";
    const SettingsStore other(list, program);
    EXPECT_EQ(other.read("comport", "COM1"), "COM4");
    EXPECT_EQ(other.read("wifi_name", ""), "Modu\xC5\x82 \"A\"\\1");
    EXPECT_EQ(other.read("uart_wifi", 0), 1);
    EXPECT_EQ(other.read("offset", 0), -2147483647 - 1);
    EXPECT_EQ(other.read("autostart", false), true);
    EXPECT_EQ(other.read("use_hardware_boot0_rst_lines", true), false);

    // Integers are decimal text, Booleans the numbers 1 and 0, under the program's key.
    const json stored = json::parse(readFile(settingsFile()));
    EXPECT_EQ(stored["Software\\RoZevuvivuzuVEZ32"]["uart_wifi"], "1");
    EXPECT_EQ(stored["Software\\RoZevuvivuzuVEZ32"]["autostart"], 1);
    EXPECT_EQ(stored["Software\\RoZevuvivuzuVEZ32"]["use_hardware_boot0_rst_lines"], 0);
}

TEST_F(NamedSettings, AValueOfTheWrongKindGivesTheDefault)
{
    writeFile(settingsFile(), R"({"Software\\RoZevuvivuzuVEZ32": {
        "text": "12", "negative": "-7", "x1": "x1", "spaced": " 3", "huge": "2147483648",
        "dword": 1, "zero": 0, "json_bool": true, "float": 1.5, "big": 4294967296, "list": [1]}})");
    SettingsStore store(window, program);

    const std::vector<std::pair<const char*, std::string>> texts = {
        {"text", "12"}, {"dword", "default"}, {"json_bool", "default"}, {"list", "default"}, {"missing", "default"}};
    for (const auto& [key, expected] : texts)
        EXPECT_EQ(store.read(key, "default"), expected) << key;

    const std::vector<std::pair<const char*, int32_t>> integers = {
        {"text", 12}, {"negative", -7}, {"x1", 99}, {"spaced", 99}, {"huge", 99}, {"dword", 99}, {"float", 99}};
    for (const auto& [key, expected] : integers)
        EXPECT_EQ(store.read(key, 99), expected) << key;

    const std::vector<std::tuple<const char*, bool, bool>> booleans = {
        {"dword", false, true}, {"zero", true, false}, {"text", true, true},
        {"json_bool", false, false}, {"big", false, false}, {"float", true, true}};
    for (const auto& [key, def, expected] : booleans)
        EXPECT_EQ(store.read(key, def), expected) << key;
}

TEST_F(NamedSettings, AnEmptyKeyNameIsRefused)
{
    SettingsStore store(window, program);
    EXPECT_FALSE(store.write("", "COM4"));
    EXPECT_FALSE(store.write("", 1));
    EXPECT_FALSE(store.write("", true));
    EXPECT_EQ(store.read("", "COM1"), "COM1");
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

TEST_F(NamedSettings, TextThatIsNotUtf8IsRefusedAndTheFileKept)
{
    SettingsStore store(window, program);
    ASSERT_TRUE(store.write("comport", "COM4"));
    const std::string before = readFile(settingsFile());
    EXPECT_FALSE(store.write("wifi_name", std::string("Modu\xB3")));
    EXPECT_EQ(readFile(settingsFile()), before);
}

TEST_F(NamedSettings, AnotherProgramNameStartsFromTheDefaults)
{
    SettingsStore a(window, "/opt/tools/A.exe");
    ASSERT_TRUE(a.write("comport", "COM4"));
    SettingsStore b(window, "/opt/tools/B.exe");
    EXPECT_EQ(b.mainAppRegKey(), "\\Software\\B");
    EXPECT_EQ(b.read("comport", "COM1"), "COM1");
    EXPECT_TRUE(std::filesystem::exists(home / "A" / "settings.json"));
}

struct FileCase {
    const char* name;
    std::string contents;
    bool keptAside;
    friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
};

class UnusableFile : public NamedSettings, public ::testing::WithParamInterface<FileCase> { };

TEST_P(UnusableFile, ReadsAsDefaultsAndIsKeptAsideBeforeTheNextWrite)
{
    writeFile(settingsFile(), GetParam().contents);
    SettingsStore store(window, program);
    EXPECT_EQ(store.read("comport", "COM1"), "COM1");
    EXPECT_EQ(readFile(settingsFile()), GetParam().contents); // reading changes nothing

    ASSERT_TRUE(store.write("comport", "COM4"));
    EXPECT_EQ(store.read("comport", "COM1"), "COM4");
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(configFolder()))
        if (entry.path().filename().string().rfind("settings.json.corrupt-", 0) == 0)
            aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), GetParam().keptAside ? 1u : 0u);
    if (GetParam().keptAside) {
        EXPECT_EQ(readFile(aside[0]), GetParam().contents);
    }
}

INSTANTIATE_TEST_SUITE_P(Contents, UnusableFile,
                         ::testing::Values(FileCase{"Empty", "", false}, FileCase{"Blank", " \n", false},
                                           FileCase{"Truncated", R"({"Software\\RoZevuvivuzuVEZ32": {"comport": "CO)",
                                                    true},
                                           FileCase{"NotAnObject", "[1, 2]", true},
                                           FileCase{"Binary", std::string("\xff\xfe\x00\x01", 4), true}));

// What stands where the settings file should be, made in the config folder.
struct OddFileCase {
    const char* name;
    std::function<void(const std::filesystem::path& settings)> make;
    friend void PrintTo(const OddFileCase& c, std::ostream* os) { *os << c.name; }
};

class NotASettingsFile : public NamedSettings, public ::testing::WithParamInterface<OddFileCase> { };

TEST_P(NotASettingsFile, GivesDefaultsAtOnceAndIsSetAsideNotFollowed)
{
    std::filesystem::create_directories(configFolder());
    GetParam().make(settingsFile());
    SettingsStore store(window, program);
    // A pipe would block a read, a link to /dev/zero never end it, a huge file take long.
    EXPECT_EQ(store.read("comport", "COM1"), "COM1");
    ASSERT_TRUE(store.settingsProblem());
    EXPECT_NE(store.settingsProblem()->find("is not a settings file"), std::string::npos);
    ASSERT_TRUE(store.write("comport", "COM4"));
    EXPECT_EQ(store.read("comport", "COM1"), "COM4");
    EXPECT_FALSE(store.settingsProblem());
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(configFolder()))
        aside += entry.path().filename().string().rfind("settings.json.corrupt-", 0) == 0;
    EXPECT_EQ(aside, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotASettingsFile,
    ::testing::Values(
        OddFileCase{"Pipe", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        OddFileCase{"LinkToDevZero", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        OddFileCase{"LargerThanAnySettings",
                    [](const auto& p) {
                        std::ofstream(p) << "{\"Software\\\\RoZevuvivuzuVEZ32\": {\"pad\": \""
                                         << std::string(2 * 1024 * 1024, 'x') << "\"}}";
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NamedSettings, AWriteCutShortLeavesTheOldFileWhole)
{
    SettingsStore store(window, program);
    ASSERT_TRUE(store.write("comport", "COM4"));
    const std::string before = readFile(settingsFile());

    // A child whose files may not grow past 16 bytes: its write of the new file fails half-way.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(store.write("sWsadPathFilename", std::string(4096, 'x')) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was reported as written";

    EXPECT_EQ(readFile(settingsFile()), before);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(configFolder()))
        files.push_back(entry.path().filename());
    EXPECT_EQ(files, std::vector<std::string>{"settings.json"}); // no temporary file left behind
}

// Settings may name the user's machines and modules: a new file and a replaced one are
// the user's alone, whatever the umask or the old file's mode.
TEST_F(NamedSettings, TheSettingsFileIsItsOwnersAlone)
{
    const auto modeOfSettings = [&] {
        struct stat info{};
        return ::stat(settingsFile().c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    };
    SettingsStore store(window, program);
    const mode_t oldMask = ::umask(022);
    const bool created = store.write("comport", "COM4");
    const mode_t createdMode = modeOfSettings();
    ::chmod(settingsFile().c_str(), 0644);
    const bool replaced = store.write("comport", "COM5");
    ::umask(oldMask);
    ASSERT_TRUE(created && replaced);
    EXPECT_EQ(createdMode, 0600u);
    EXPECT_EQ(modeOfSettings(), 0600u);
}

} // namespace
