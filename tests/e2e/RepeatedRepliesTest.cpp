// A module (or a network) that sends target replies twice, late: every command either
// gives the right answer or fails; a repeated reply is never taken for the next one's,
// and the start-up commands, whose answers are told from repeats, get them.
#include "CliRun.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

namespace {

struct RepeatCase {
    const char* name;
    const char* repeat; // --repeat-replies: MS or MS/N
    const char* baud;   // the target's line: slow enough, a reply is still on its way when a repeat comes
    friend void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }
};

std::string randomImage(size_t size)
{
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& b : bytes)
        b = static_cast<char>(random());
    return bytes;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

bool contains(const Lines& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class RepeatedReplies : public ::testing::TestWithParam<RepeatCase> {
protected:
    // A module in front of the target, holding `load` in its flash.
    void startModule(const std::string& load = {})
    {
        std::vector<std::string> args{simPath(), "wifi",  "--ip",   "127.0.0.2",      "--data-port",
                                      "8899",    "--kind", "at",    "--baud",         GetParam().baud,
                                      "--chip",  "0x413", "--dump", dump, "--repeat-replies", GetParam().repeat};
        if (!load.empty())
            args.insert(args.end(), {"--load", load});
        sim = std::make_unique<ChildProcess>(args);
        ASSERT_TRUE(sim->waitForLine("MODULE"));
    }
    CliResult run(std::vector<std::string> command)
    {
        command.insert(command.begin(), {"--wifi", "127.0.0.2:8899", "--local-ip", "127.0.0.1"});
        return runCli(command);
    }

    const std::string dump = tempPath("repeat-dump.bin");
    std::unique_ptr<ChildProcess> sim;
};

TEST_P(RepeatedReplies, StartUpCommandsAnswerRightOrFail)
{
    startModule();
    struct Expectation {
        const char* command;
        std::string answer;
    };
    const Expectation expectations[] = {
        {"get", "[ACK] 0B 31 00 01 02 11 21 31 44 63 73 82 92 [ACK] "},
        {"version", "[ACK] 31 00 00 [ACK] "},
        {"id", "[ CHIP ID DETECTED = 0x413 ]"},
    };
    // A repeat is told from an answer: each command gets its answer at least once, or a
    // client that failed every run would pass.
    for (const auto& e : expectations) {
        int right = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const CliResult r = run({e.command});
            if (r.exitCode == 0) {
                EXPECT_TRUE(contains(r.lines, e.answer)) << e.command << ": exit 0 without its answer";
                right += contains(r.lines, e.answer);
            } else {
                EXPECT_NE(r.exitCode, -1) << e.command << " did not end";
            }
        }
        EXPECT_GE(right, 1) << e.command << ": no run gave its answer";
    }
}

TEST_P(RepeatedReplies, UploadAndReadAreRightOrFail)
{
    const std::string image = tempPath("repeat-image.bin");
    const std::string bytes = randomImage(1024);
    writeFile(image, bytes);
    startModule();
    for (const bool verify : {true, false}) {
        std::vector<std::string> upload{"upload", image};
        if (!verify)
            upload.push_back("--no-verify");
        const CliResult r = run(upload);
        if (r.exitCode != 0)
            continue;
        ASSERT_EQ(sim->stop(), 0);
        EXPECT_EQ(readFile(dump).substr(0, bytes.size()), bytes) << "verify " << verify << ": exit 0, flash differs";
        startModule(dump);
    }

    const std::string back = tempPath("repeat-back.bin");
    for (int attempt = 0; attempt < 3; ++attempt) {
        const CliResult r = run({"read", back, "--length", "1024"});
        if (r.exitCode == 0) {
            ASSERT_EQ(sim->stop(), 0);
            EXPECT_EQ(readFile(back), readFile(dump).substr(0, 1024)) << "exit 0, read back differs";
            startModule(dump);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, RepeatedReplies,
                         ::testing::Values(RepeatCase{"EveryReplyAfter10ms", "10", "115200"},
                                           RepeatCase{"EveryReplyAfter1ms", "1", "115200"},
                                           RepeatCase{"EveryThirdReplyAfter10msAt9600", "10/3", "9600"},
                                           RepeatCase{"EverySecondReplyAfter5msAt9600", "5/2", "9600"},
                                           RepeatCase{"EverySecondReplyAfter40ms", "40/2", "115200"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
