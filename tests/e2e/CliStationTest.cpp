// A production station against simulated targets: a record of every board, serial
// numbers read back from each flash dump, a silent target tried again, two stations on
// one counter, a run killed mid-batch, and the refusals made before anything is written.
#include "CliRun.h"
#include "TempPath.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <filesystem>
#include <set>
#include <thread>

namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

constexpr uint32_t serialOffset = 0x7F000; // 0x0807F000: the last sector, which the image leaves alone
const std::string serialAt = "0x0807F000";

std::vector<Json> recordsIn(const std::string& path)
{
    std::vector<Json> records;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        records.push_back(Json::parse(line));
    return records;
}

std::vector<std::string> portArgs(const std::vector<std::string>& ports)
{
    std::vector<std::string> args;
    for (const std::string& port : ports)
        args.insert(args.end(), {"--port", port});
    return args;
}

class CliStation : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream(imagePath, std::ios::binary) << image;
        std::filesystem::remove(records);
        std::ofstream(counter) << "1000\n";
    }
    std::vector<std::string> stationArgs(const std::vector<std::string>& ports, const std::string& recordFile) const
    {
        std::vector<std::string> args = portArgs(ports);
        args.insert(args.end(), {"upload", imagePath, "--record", recordFile, "--serial-at", serialAt,
                                 "--serial-from", counter});
        return args;
    }

    const std::string image = std::string(3000, '\x5A') + std::string(1000, '\xA5');
    const std::string imagePath = tempPath("app.bin");
    const std::string records = tempPath("records.jsonl");
    const std::string counter = tempPath("counter.txt");
    const std::string dump = tempPath("dump.bin");
    std::vector<std::unique_ptr<ChildProcess>> fleets;
};

TEST_F(CliStation, FourBoardsAreNumberedInTurnAndASilentOneIsTriedThreeTimes)
{
    const auto ptys = startFleet(fleets, {simPath(), "serial", "--dump", dump}, 4, "PTY ");
    ASSERT_EQ(ptys.size(), 4u);
    const auto silent = startFleet(fleets, {simPath(), "serial", "--fault", "silent"}, 1, "PTY ");
    ASSERT_EQ(silent.size(), 1u);
    std::vector<std::string> all = ptys;
    all.push_back(silent[0]);
    std::vector<std::string> args = stationArgs(all, records);
    args.insert(args.end(), {"--retries", "2"});
    const CliResult r = runCli(args);
    EXPECT_EQ(r.exitCode, 1) << testing::PrintToString(r.lines);

    const auto lines = recordsIn(records);
    ASSERT_EQ(lines.size(), 5u);
    std::set<std::string> uniqueIds;
    std::set<uint64_t> numbers;
    for (const Json& record : lines) {
        SCOPED_TRACE(record.dump());
        if (record["target"] == silent[0]) {
            EXPECT_EQ(record["result"], "target-failed");
            EXPECT_NE(record["reason"].get<std::string>().find("no answer to the synchronisation"), std::string::npos);
            EXPECT_TRUE(record["unique_id"].is_null());
            EXPECT_TRUE(record["serial_number"].is_null());
            ASSERT_EQ(record["tries"].size(), 3u);
            for (const Json& attempt : record["tries"])
                EXPECT_EQ(attempt["result"], "target-failed");
            continue;
        }
        EXPECT_EQ(record["result"], "ok");
        EXPECT_EQ(record["chip_id"], "0x413");
        EXPECT_EQ(record["link"], "serial");
        EXPECT_EQ(record["verify"], "crc");
        EXPECT_EQ(record["image_size"], image.size());
        EXPECT_EQ(record["written"], Json({"0x08000000-0x08000F9F"}));
        EXPECT_EQ(record["tries"].size(), 1u);
        uniqueIds.insert(record["unique_id"].get<std::string>());
        numbers.insert(record["serial_number"].get<uint64_t>());
    }
    EXPECT_EQ(uniqueIds.size(), 4u) << "each target has its own unique id";
    EXPECT_EQ(numbers, (std::set<uint64_t>{1000, 1001, 1002, 1003}));
    EXPECT_EQ(readFile(counter), "1004\n") << "the silent target's number is not consumed";

    fleets[0]->stop();
    std::set<uint64_t> dumped;
    for (int i = 1; i <= 4; ++i) {
        const std::string flash = dump + "." + std::to_string(i);
        EXPECT_EQ(readFile(flash).substr(0, image.size()), image) << i;
        dumped.insert(u32leIn(flash, serialOffset));
    }
    EXPECT_EQ(dumped, numbers) << "the numbers recorded are those the boards hold";
}

TEST_F(CliStation, TwoStationsSharingACounterNumberEightBoardsOnceEach)
{
    const std::string dumpA = tempPath("a.bin"), dumpB = tempPath("b.bin");
    const auto benchA = startFleet(fleets, {simPath(), "serial", "--dump", dumpA}, 4, "PTY ");
    const auto benchB = startFleet(fleets, {simPath(), "serial", "--dump", dumpB}, 4, "PTY ");
    ASSERT_EQ(benchA.size(), 4u);
    ASSERT_EQ(benchB.size(), 4u);
    std::vector<std::string> argsA = stationArgs(benchA, tempPath("a.jsonl"));
    std::vector<std::string> argsB = stationArgs(benchB, tempPath("b.jsonl"));
    argsA.insert(argsA.begin(), cliPath());
    argsB.insert(argsB.begin(), cliPath());
    ChildProcess stationA(argsA), stationB(argsB);
    EXPECT_EQ(collectLines(stationA).exitCode, 0);
    EXPECT_EQ(collectLines(stationB).exitCode, 0);
    fleets[0]->stop();
    fleets[1]->stop();
    std::multiset<uint64_t> numbers;
    for (const std::string& base : {dumpA, dumpB})
        for (int i = 1; i <= 4; ++i)
            numbers.insert(u32leIn(base + "." + std::to_string(i), serialOffset));
    const std::multiset<uint64_t> expected = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007};
    EXPECT_EQ(numbers, expected) << "none lost, none repeated";
    EXPECT_EQ(readFile(counter), "1008\n");
}

// Records are appended whole as each target ends: killing the program while the slow
// target is still being written leaves the fast ones' records, every line valid JSON,
// and the next run's records start on lines of their own.
TEST_F(CliStation, AKilledRunLeavesAFileOfWholeRecords)
{
    const auto fast = startFleet(fleets, {simPath(), "serial"}, 3, "PTY ");
    const auto slow = startFleet(fleets, {simPath(), "serial", "--baud", "4800"}, 1, "PTY ");
    ASSERT_EQ(fast.size(), 3u);
    ASSERT_EQ(slow.size(), 1u);
    std::vector<std::string> all = fast;
    all.push_back(slow[0]);
    std::vector<std::string> args = portArgs(all);
    args.insert(args.begin(), cliPath());
    args.insert(args.end(), {"upload", imagePath, "--record", records});
    ChildProcess cli(args);
    // The file is what the test waits for: polled until the fast targets' records are in.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (std::string written = readFile(records); std::count(written.begin(), written.end(), '\n') < 3;
         written = readFile(records)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << written;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(cli.stop(SIGKILL), 128 + SIGKILL);
    const CliResult again = runCli([&] {
        std::vector<std::string> rerun = portArgs(fast);
        rerun.insert(rerun.end(), {"upload", imagePath, "--record", records});
        return rerun;
    }());
    EXPECT_EQ(again.exitCode, 0) << testing::PrintToString(again.lines);
    std::ifstream in(records);
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        const Json record = Json::parse(line, nullptr, false);
        EXPECT_TRUE(record.is_object()) << line;
    }
    EXPECT_GE(lines, 6);
    EXPECT_LE(lines, 7) << "the slow target's record only if it ended before the kill";
}

// A board keeps its number: flashed again it is refused, its number kept and none taken,
// unless it is to be numbered again. The place here lies in the image's own sector, so
// the image's erase clears the old number for the new.
TEST_F(CliStation, ABoardNumberedBeforeIsRefusedUnlessReserialised)
{
    const auto board = startFleet(fleets, {simPath(), "serial", "--unique-id", "00112233445566778899AABB"}, 1, "PTY ");
    ASSERT_EQ(board.size(), 1u);
    std::vector<std::string> args = stationArgs(board, records);
    std::replace(args.begin(), args.end(), serialAt, std::string("0x08003000"));
    EXPECT_EQ(runCli(args).exitCode, 0);
    const CliResult refused = runCliWithErrors(args);
    EXPECT_EQ(refused.exitCode, 1);
    args.push_back("--reserialise");
    EXPECT_EQ(runCli(args).exitCode, 0);
    const auto lines = recordsIn(records);
    ASSERT_EQ(lines.size(), 3u);
    for (const Json& record : lines)
        EXPECT_EQ(record["unique_id"], "00112233445566778899AABB");
    EXPECT_EQ(lines[0]["serial_number"], 1000);
    EXPECT_TRUE(lines[1]["serial_number"].is_null());
    EXPECT_NE(lines[1]["reason"].get<std::string>().find("has serial number 1000 already"), std::string::npos)
        << lines[1]["reason"];
    EXPECT_EQ(lines[1]["erase_s"], nullptr) << "refused before the erase";
    EXPECT_EQ(lines[2]["serial_number"], 1001);
    EXPECT_EQ(readFile(counter), "1002\n");
}

TEST_F(CliStation, APlaceThatIsNotErasedIsRefusedBeforeAnythingIsWritten)
{
    std::string flash(serialOffset + 4, '\xFF');
    flash[serialOffset + 2] = '\x12';
    const std::string load = tempPath("load.bin");
    std::ofstream(load, std::ios::binary) << flash;
    const auto board = startFleet(fleets, {simPath(), "serial", "--load", load, "--dump", dump}, 1, "PTY ");
    ASSERT_EQ(board.size(), 1u);
    const CliResult r = runCliWithErrors(stationArgs(board, records));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.lines.back().find("the serial number's place 0x0807F000 is not erased"), std::string::npos)
        << testing::PrintToString(r.lines);
    EXPECT_EQ(readFile(counter), "1000\n");
    fleets[0]->stop();
    const std::string flashAfter = readFile(dump).substr(0, image.size());
    EXPECT_EQ(flashAfter.size(), image.size());
    EXPECT_EQ(flashAfter.find_first_not_of('\xFF'), std::string::npos) << "the image was written";
}

struct RefusalCase {
    const char* name;
    std::function<std::vector<std::string>(const std::string& folder)> options; // after "upload FILE"
    std::string counter;
    std::string reason;
    int exitCode = 4; // 2: a usage error
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

// A FIFO in the folder, made anew: nothing may ever wait on it.
std::string fifoIn(const std::string& folder)
{
    const std::string path = folder + "/pipe";
    std::filesystem::remove(path);
    ::mkfifo(path.c_str(), 0600);
    return path;
}

class CliStationRefusal : public CliStation, public ::testing::WithParamInterface<RefusalCase> {};

// Refused before any link opens (the port does not exist: a run would end in exit 3).
TEST_P(CliStationRefusal, StopsTheCommandBeforeAnyTargetIsTouched)
{
    std::ofstream(counter, std::ios::trunc) << GetParam().counter;
    const std::string folder = tempPath("folder");
    std::filesystem::create_directories(folder);
    std::vector<std::string> args = {"--port", "/dev/ttyNONE0", "--port", "/dev/ttyNONE1", "upload", imagePath};
    const auto more = GetParam().options(folder);
    args.insert(args.end(), more.begin(), more.end());
    for (std::string& arg : args)
        if (arg == "COUNTER")
            arg = counter;
    const std::string imageBefore = readFile(imagePath);
    const std::string counterBefore = readFile(counter);
    const CliResult r = runCliWithErrors(args);
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << testing::PrintToString(r.lines);
    EXPECT_EQ(readFile(imagePath), imageBefore);
    EXPECT_EQ(readFile(counter), counterBefore);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_NE(r.lines.front().find(GetParam().reason), std::string::npos) << r.lines.front();
    if (GetParam().exitCode != 2) { // a usage error adds where to find the usage
        EXPECT_EQ(r.lines.size(), 1u) << testing::PrintToString(r.lines);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CliStationRefusal,
    ::testing::Values(
        RefusalCase{"RecordIsAFolder", [](const std::string& f) { return std::vector<std::string>{"--record", f}; },
                    "1\n", "Is a directory"},
        RefusalCase{"RecordInAMissingFolder",
                    [](const std::string& f) { return std::vector<std::string>{"--record", f + "/none/r.jsonl"}; },
                    "1\n", "cannot write"},
        RefusalCase{"CounterMissing",
                    [](const std::string& f) {
                        return std::vector<std::string>{"--serial-at", "0x0807F000", "--serial-from", f + "/none.txt"};
                    },
                    "1\n", "No such file"},
        RefusalCase{"CounterLargerThanACounter",
                    [](const std::string&) {
                        return std::vector<std::string>{"--serial-at", "0x0807F000", "--serial-from", "COUNTER"};
                    },
                    "5" + std::string(100, ' '), "larger than 64 bytes"},
        RefusalCase{"CounterIsAPipe",
                    [](const std::string& f) {
                        return std::vector<std::string>{"--serial-at", "0x0807F000", "--serial-from", fifoIn(f)};
                    },
                    "1\n", "not a regular file"},
        RefusalCase{"CounterAtTheLastU32",
                    [](const std::string&) {
                        return std::vector<std::string>{"--serial-at", "0x0807F000", "--serial-from", "COUNTER"};
                    },
                    "4294967295\n", "exhausted for u32le"},
        RefusalCase{"RecordIsASymbolicLink",
                    [](const std::string& f) {
                        const std::string link = f + "/records-link";
                        std::filesystem::remove(link);
                        std::filesystem::create_symlink(f + "/elsewhere", link);
                        return std::vector<std::string>{"--record", link};
                    },
                    "1\n", "is a symbolic link"},
        RefusalCase{"RecordIsTheImage",
                    [](const std::string&) { return std::vector<std::string>{"--record", tempPath("app.bin")}; },
                    "1\n", "is the image", 2},
        RefusalCase{"RecordIsTheCounter",
                    [](const std::string&) {
                        return std::vector<std::string>{"--record", "COUNTER", "--serial-at", "0x0807F000",
                                                        "--serial-from", "COUNTER"};
                    },
                    "1\n", "is the serial number counter", 2},
        RefusalCase{"CounterHoldsNoNumber",
                    [](const std::string&) {
                        return std::vector<std::string>{"--serial-at", "0x0807F000", "--serial-from", "COUNTER"};
                    },
                    "next\n", "holds no number"},
        RefusalCase{"NumberDoesNotFitTheFormat",
                    [](const std::string&) {
                        return std::vector<std::string>{"--serial-at", "0x0807F000", "--serial-from", "COUNTER",
                                                        "--serial-format", "ascii:3"};
                    },
                    "1000\n", "1000, does not fit ascii:3"},
        RefusalCase{"PlaceInTheImage",
                    [](const std::string&) {
                        return std::vector<std::string>{"--serial-at", "0x08000F9E", "--serial-from", "COUNTER"};
                    },
                    "1\n", "--serial-at 0x08000F9E: the image has data there"}),
    [](const auto& info) { return std::string(info.param.name); });

// A FIFO named as the image is refused at once, never opened to wait for a writer.
TEST_F(CliStation, AnImageThatIsAPipeIsRefusedAtOnce)
{
    const std::string folder = tempPath("folder");
    std::filesystem::create_directories(folder);
    const std::string pipe = fifoIn(folder);
    for (const std::vector<std::string>& more : {std::vector<std::string>{}, std::vector<std::string>{"--bin"}}) {
        std::vector<std::string> args = {"--port", "/dev/ttyNONE0", "upload", pipe};
        args.insert(args.end(), more.begin(), more.end());
        const CliResult r = runCliWithErrors(args); // a program waiting on the pipe ends as -1
        EXPECT_EQ(r.exitCode, 4) << testing::PrintToString(r.lines);
        EXPECT_NE(testing::PrintToString(r.lines).find("is not a file"), std::string::npos)
            << testing::PrintToString(r.lines);
    }
}

// Whether the process has its own SIGINT handler (from /proc: the caught signals' mask),
// waiting up to ten seconds for it.
bool catchesInterrupts(int pid)
{
    for (int tries = 0; tries < 1000; ++tries) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1) & 1) != 0)
                return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Another station holds the counter's lock: the wait for it, before any target, ends on
// Ctrl+C with the reason, as every other wait does.
TEST_F(CliStation, CtrlCEndsTheWaitForACounterAnotherStationHolds)
{
    const int held = ::open(counter.c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    struct flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_SETLK, &whole), 0);
    std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", cliPath(), "--port", "/dev/ttyNONE0",
                                      "upload", imagePath, "--serial-at", serialAt, "--serial-from", counter};
    ChildProcess cli(shell);
    ASSERT_TRUE(catchesInterrupts(cli.pid())) << "the program never took Ctrl+C";
    cli.signal(SIGINT);
    Lines lines;
    while (const auto line = cli.readLine(10s))
        lines.push_back(*line);
    EXPECT_EQ(cli.waitExit(10s), 4) << testing::PrintToString(lines);
    EXPECT_NE(testing::PrintToString(lines).find("stopped while waiting for the lock"), std::string::npos)
        << testing::PrintToString(lines);
    ::close(held);
}

// A station without a database reports from its record file, from a moment on (the
// third record's local time is on the day, but before it in UTC).
TEST_F(CliStation, ReportsFromTheRecordFileSinceADate)
{
    std::ofstream(records, std::ios::trunc)
        << R"({"time":"2024-05-01T23:59:59.000+00:00","result":"ok","image_sha256":"aa","tries":[{}]})" "\n"
           R"({"time":"2024-05-02T08:00:00.000+00:00","result":"ok","image_sha256":"aa","tries":[{},{}]})" "\n"
           R"({"time":"2024-05-02T01:00:00.000+02:00","result":"target-failed","image_sha256":"aa","tries":[{}]})" "\n"
           R"({"time":"2024-05-03T1)" "\n";
    const CliResult r = runCliWithErrors({"station", "report", "--record", records, "--since", "2024-05-02T00:00Z"});
    EXPECT_EQ(r.exitCode, 0) << testing::PrintToString(r.lines);
    EXPECT_EQ(r.lines, (Lines{"group,name,boards,ok,first_pass_ok,first_pass_yield", "all,,1,1,0,0.000", "result,ok,1,,,",
                              "station,(this record file),1,1,0,0.000", "image_sha256,aa,1,1,0,0.000"}));
    const CliResult json = runCliWithErrors({"station", "report", "--record", records, "--format", "json"});
    EXPECT_EQ(json.exitCode, 0);
    const Json all = Json::parse([&] {
        std::string text;
        for (const std::string& line : json.lines)
            text += line;
        return text;
    }());
    EXPECT_EQ(all["boards"], 3);
    EXPECT_EQ(all["by_result"]["target-failed"], 1);
    EXPECT_EQ(runCliWithErrors({"station", "report", "--record", records, "--since", "May"}).exitCode, 2);
    EXPECT_EQ(runCliWithErrors({"station", "report"}).exitCode, 2);
    // A pipe named as the record file is refused, never waited on.
    const std::string folder = tempPath("folder");
    std::filesystem::create_directories(folder);
    const CliResult pipe = runCliWithErrors({"station", "report", "--record", fifoIn(folder)});
    EXPECT_EQ(pipe.exitCode, 4);
    EXPECT_NE(testing::PrintToString(pipe.lines).find("it is not a file"), std::string::npos)
        << testing::PrintToString(pipe.lines);
}

} // namespace
