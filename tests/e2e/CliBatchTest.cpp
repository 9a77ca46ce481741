// Many targets flashed by one command: simulated serial targets and modules started
// with --count, one of them silent, the table and the exit code at the end.
#include "CliRun.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool hasPrefix(const Lines& lines, const std::string& prefix)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// The table's row of a target: "<name>  <chip id>  <time>  <result>".
std::string rowOf(const Lines& lines, const std::string& name)
{
    for (const std::string& line : lines)
        if (line.rfind(name + " ", 0) == 0 && line.find(" s  ") != std::string::npos)
            return line;
    return {};
}

class CliBatch : public ::testing::Test {
protected:
    std::vector<std::string> startFleet(std::vector<std::string> options, unsigned count, const std::string& prefix)
    {
        return ::startFleet(fleets, std::move(options), count, prefix);
    }
    std::string image() const
    {
        const std::string path = tempPath("app.bin");
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    const std::string bytes = std::string(3000, '\x5A') + std::string(1000, '\xA5');
    const std::string dump = tempPath("dump.bin");
    std::vector<std::unique_ptr<ChildProcess>> fleets;
};

TEST_F(CliBatch, ASilentTargetFailsAloneAndTheOthersAreFlashed)
{
    const auto ptys = startFleet({simPath(), "serial", "--dump", dump}, 3, "PTY ");
    ASSERT_EQ(ptys.size(), 3u);
    const auto silent = startFleet({simPath(), "serial", "--fault", "silent"}, 1, "PTY ");
    ASSERT_EQ(silent.size(), 1u);
    // Two of them through a targets file, with a comment and a blank line.
    const std::string list = tempPath("targets.txt");
    std::ofstream(list) << "# bench 1\n" << ptys[1] << "\n\n  " << ptys[2] << "  \n";
    const CliResult r = runCli({"--port", ptys[0], "--port", silent[0], "--targets", list, "upload", image()});
    EXPECT_EQ(r.exitCode, 1) << testing::PrintToString(r.lines);
    for (const std::string& pty : ptys) {
        EXPECT_TRUE(hasPrefix(r.lines, pty + ": [ VERIFY OK - CRC ]")) << pty;
        EXPECT_NE(rowOf(r.lines, pty).find("  ok"), std::string::npos) << rowOf(r.lines, pty);
        EXPECT_NE(rowOf(r.lines, pty).find("0x413"), std::string::npos);
    }
    EXPECT_NE(rowOf(r.lines, silent[0]).find("FAILED: no answer to the synchronisation"), std::string::npos)
        << testing::PrintToString(r.lines);
    fleets[0]->stop();
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(readFile(dump + "." + std::to_string(i)).substr(0, bytes.size()), bytes) << i;
}

// Every module replies to this computer's port 8888: one socket serves the batch.
TEST_F(CliBatch, ModulesAreFlashedTogether)
{
    const auto modules = startFleet({simPath(), "wifi", "--ip", "127.0.0.2", "--data-port", "8899", "--kind", "at",
                                     "--dump", dump},
                                    3, "MODULE ");
    ASSERT_EQ(modules.size(), 3u);
    const CliResult r = runCli({"--wifi", "127.0.0.2:8899", "--wifi", "127.0.0.3:8899", "--wifi", "127.0.0.4:8899",
                                "--local-ip", "127.0.0.1", "upload", image()});
    EXPECT_EQ(r.exitCode, 0) << testing::PrintToString(r.lines);
    for (const char* module : {"127.0.0.2:8899", "127.0.0.3:8899", "127.0.0.4:8899"})
        EXPECT_NE(rowOf(r.lines, module).find("  ok"), std::string::npos) << testing::PrintToString(r.lines);
    fleets[0]->stop();
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(readFile(dump + "." + std::to_string(i)).substr(0, bytes.size()), bytes) << i;
}

TEST_F(CliBatch, ARefusedFileStopsTheBatchBeforeAnyTargetIsTouched)
{
    const auto ptys = startFleet({simPath(), "serial"}, 2, "PTY ");
    ASSERT_EQ(ptys.size(), 2u);
    const std::string bad = tempPath("bad.hex");
    std::ofstream(bad) << ":10000000ZZ\n";
    const CliResult r = runCli({"--port", ptys[0], "--port", ptys[1], "upload", bad});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_FALSE(hasPrefix(r.lines, ptys[0] + ": [ connecting")) << testing::PrintToString(r.lines);
    EXPECT_TRUE(hasPrefix(r.lines, "[ FILE ERROR: "));
}

// One board under two names would be erased and written twice (the second run waiting
// for the first one's lock) and counted twice: such a batch is refused before any link
// opens, naming both spellings.
TEST_F(CliBatch, OneTargetUnderTwoNamesIsAUsageError)
{
    const auto ptys = startFleet({simPath(), "serial"}, 1, "PTY ");
    ASSERT_EQ(ptys.size(), 1u);
    const std::string link = tempPath("board");
    std::filesystem::remove(link);
    ASSERT_EQ(::symlink(ptys[0].c_str(), link.c_str()), 0);
    const std::string otherPath = "/dev/../" + ptys[0].substr(1);
    const std::string list = tempPath("targets.txt");
    std::ofstream(list) << "127.0.0.141:08899\n";
    struct Case {
        std::vector<std::string> links;
        std::string first, second;
    };
    for (const Case& c : {Case{{"--port", ptys[0], "--port", link}, ptys[0], link},
                          Case{{"--port", link, "--port", otherPath}, link, otherPath},
                          Case{{"--wifi", "127.0.0.141:8899", "--targets", list}, "127.0.0.141:8899", "127.0.0.141:08899"},
                          Case{{"--port", "tcp://127.0.0.1:2000", "--port", "rfc2217://127.0.0.1:02000"},
                               "tcp://127.0.0.1:2000", "rfc2217://127.0.0.1:02000"},
                          Case{{"--port", "tcp://LocalHost:2000", "--port", "tcp://localhost:2000"},
                               "tcp://LocalHost:2000", "tcp://localhost:2000"}}) {
        std::vector<std::string> args = c.links;
        args.push_back("get");
        SCOPED_TRACE(testing::PrintToString(args));
        const CliResult r = runCliWithErrors(args);
        EXPECT_EQ(r.exitCode, 2);
        ASSERT_EQ(r.lines.size(), 2u) << testing::PrintToString(r.lines);
        EXPECT_NE(r.lines[0].find(c.first + " and " + c.second + " are one target"), std::string::npos) << r.lines[0];
    }
}

// A bench's list may hold anything: an escape sequence, a bell, NUL and bytes that are
// not UTF-8 in a name reach the terminal as \xHH, in the log lines and in the table. The
// name is the whole line: the part before the NUL (a real board) is not opened.
TEST_F(CliBatch, TargetNamesReachTheTerminalEscaped)
{
    const auto ptys = startFleet({simPath(), "serial"}, 1, "PTY ");
    ASSERT_EQ(ptys.size(), 1u);
    const std::string hostile = ptys[0] + '\0' + "\x1b[2J" + "\x07" + "\xff";
    const std::string shown = ptys[0] + "\\x00\\x1B[2J\\x07\\xFF";
    const std::string list = tempPath("targets.txt");
    std::ofstream(list, std::ios::binary) << ptys[0] << "\n" << hostile << "\n";
    const CliResult r = runCliWithErrors({"--targets", list, "get"});
    EXPECT_EQ(r.exitCode, 3) << testing::PrintToString(r.lines);
    for (const std::string& line : r.lines)
        EXPECT_TRUE(std::none_of(line.begin(), line.end(),
                                 [](unsigned char c) { return c < 0x20 || c == 0x7F || c >= 0x80; }))
            << testing::PrintToString(line);
    EXPECT_TRUE(hasPrefix(r.lines, shown + ": [ connecting... ]")) << testing::PrintToString(r.lines);
    EXPECT_NE(rowOf(r.lines, shown).find("FAILED: Port " + shown + " does not exist"), std::string::npos)
        << testing::PrintToString(r.lines);
    EXPECT_NE(rowOf(r.lines, ptys[0]).find("  ok"), std::string::npos);
}

// A list of targets is a small regular file: what is not one is refused before it is
// read (a FIFO would keep the program waiting for a writer), and so is a list too long.
struct TargetsCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    int exitCode; // 2: the list refused; 4: the list accepted, then the image refused
    friend void PrintTo(const TargetsCase& c, std::ostream* os) { *os << c.name; }
};

void writeList(const std::string& path, size_t targets, const std::string& tail = {})
{
    std::ofstream out(path);
    for (size_t i = 0; i < targets; ++i)
        out << "/dev/ttyBENCH" << i << "\n";
    out << tail;
}

// One target, padded with a comment to exactly size bytes.
void writeListOfSize(const std::string& path, size_t size)
{
    const std::string target = "/dev/ttyBENCH0\n";
    std::ofstream(path) << target << "#" << std::string(size - target.size() - 2, '-') << "\n";
}

class CliTargetsList : public ::testing::TestWithParam<TargetsCase> {};

TEST_P(CliTargetsList, IsRefusedUnlessASmallRegularFileOfAtMost1024Targets)
{
    const std::string list = tempPath("targets");
    GetParam().make(list);
    const std::string bad = tempPath("bad.hex");
    std::ofstream(bad) << ":10000000ZZ\n";
    const auto started = std::chrono::steady_clock::now();
    const CliResult r = runCli({"--targets", list, "upload", bad});
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << testing::PrintToString(r.lines);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    std::filesystem::remove_all(list);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, CliTargetsList,
    ::testing::Values(
        TargetsCase{"Fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, 2},
        TargetsCase{"Folder", [](const std::string& p) { std::filesystem::create_directory(p); }, 2},
        TargetsCase{"OneMebibyte", [](const std::string& p) { writeListOfSize(p, 1 << 20); }, 4},
        TargetsCase{"OverOneMebibyte", [](const std::string& p) { writeListOfSize(p, (1 << 20) + 1); }, 2},
        TargetsCase{"Targets1024", [](const std::string& p) { writeList(p, 1024); }, 4},
        TargetsCase{"Targets1024AndClosingComment", [](const std::string& p) { writeList(p, 1024, "\n# end\n"); }, 4},
        TargetsCase{"Targets1025", [](const std::string& p) { writeList(p, 1025); }, 2}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
