// A line of stations on one PostgreSQL database, against simulated targets and a server
// of the test's own: two stations numbering eight boards from one counter, a numbered
// board refused, a server away before a board and after one, a station killed mid-board,
// and the password kept out of everything the program says.
#include "CliRun.h"
#include "PgCluster.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;

// In the sector the image's erase takes: a board numbered again gets its new number
// in a place erased anew.
constexpr uint32_t serialOffset = 0x3000;
const std::string serialAt = "0x08003000";

class CliStationDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cluster.ok()) << cluster.why();
        ::setenv("PGPASSWORD", PgCluster::stationPassword, 1);
        std::ofstream(imagePath, std::ios::binary) << image;
        std::remove(spool.c_str());
        const CliResult init = runCliWithErrors({"station", "init", "--station", cluster.stationUri(), "--counter",
                                                 "boards", "--start", "7000"});
        ASSERT_EQ(init.exitCode, 0) << testing::PrintToString(init.lines);
        ASSERT_EQ(init.lines.size(), 2u);
        EXPECT_EQ(init.lines[1], "counter boards: added, next number 7000, format u32le");
    }
    std::vector<std::string> stationArgs(const std::vector<std::string>& ports, const std::string& name) const
    {
        std::vector<std::string> args;
        for (const std::string& port : ports)
            args.insert(args.end(), {"--port", port});
        args.insert(args.end(), {"upload", imagePath, "--station", cluster.stationUri(), "--station-name", name,
                                 "--spool", spool, "--serial-at", serialAt, "--serial-counter", "boards"});
        return args;
    }

    PgCluster cluster;
    const std::string image = std::string(3000, '\x5A') + std::string(1000, '\xA5');
    const std::string imagePath = tempPath("app.bin");
    const std::string spool = tempPath("spool.jsonl");
    std::vector<std::unique_ptr<ChildProcess>> fleets;
};

TEST_F(CliStationDatabase, TwoStationsNumberEightBoardsFromOneCounterAndANumberedBoardIsRefused)
{
    const std::string dumpA = tempPath("a.bin"), dumpB = tempPath("b.bin");
    const auto benchA = startFleet(fleets, {simPath(), "serial", "--dump", dumpA}, 4, "PTY ");
    const auto benchB = startFleet(fleets, {simPath(), "serial", "--dump", dumpB}, 4, "PTY ");
    ASSERT_EQ(benchA.size(), 4u);
    ASSERT_EQ(benchB.size(), 4u);
    std::vector<std::string> argsA = stationArgs(benchA, "bench-a"), argsB = stationArgs(benchB, "bench-b");
    argsA.insert(argsA.begin(), cliPath());
    argsB.insert(argsB.begin(), cliPath());
    ChildProcess stationA(argsA), stationB(argsB);
    const CliResult a = collectLines(stationA), b = collectLines(stationB);
    EXPECT_EQ(a.exitCode, 0) << testing::PrintToString(a.lines);
    EXPECT_EQ(b.exitCode, 0) << testing::PrintToString(b.lines);

    EXPECT_EQ(cluster.query("SELECT next_number FROM serial_counters WHERE name = 'boards'"), "7008\n");
    EXPECT_EQ(cluster.query("SELECT string_agg(number::text, ',' ORDER BY number), count(DISTINCT unique_id) "
                            "FROM issued_numbers"),
              "7000,7001,7002,7003,7004,7005,7006,7007|8\n");
    // Each run holds the number its chip was given, and the image's digest.
    EXPECT_EQ(cluster.query("SELECT count(*) FROM runs r JOIN issued_numbers i ON i.run_id = r.run_id AND "
                            "i.unique_id = r.unique_id AND i.number = r.serial_number WHERE r.result = 'ok' AND "
                            "length(r.image_sha256) = 64"),
              "8\n");
    EXPECT_EQ(cluster.query("SELECT string_agg(station || ':' || n, ',' ORDER BY station) FROM "
                            "(SELECT station, count(*) n FROM runs GROUP BY station) s"),
              "bench-a:4,bench-b:4\n");
    // The boards hold the numbers the database issued.
    fleets[1]->stop();
    std::multiset<uint64_t> held;
    for (int i = 1; i <= 4; ++i)
        held.insert(u32leIn(dumpB + "." + std::to_string(i), serialOffset));
    EXPECT_EQ(held.size(), 4u);
    for (const uint64_t number : held)
        EXPECT_TRUE(number >= 7000 && number < 7008) << number;

    // A ninth run on a board numbered already: refused before the erase, unless asked.
    const std::vector<std::string> again = stationArgs({benchA[0]}, "bench-a");
    const CliResult refused = runCliWithErrors(again);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.lines.back().find("already (the station database says so)"), std::string::npos)
        << testing::PrintToString(refused.lines);
    std::vector<std::string> reserialise = again;
    reserialise.push_back("--reserialise");
    EXPECT_EQ(runCli(reserialise).exitCode, 0);
    EXPECT_EQ(cluster.query("SELECT number, reserialised FROM issued_numbers WHERE number = 7008"), "7008|t\n");
    EXPECT_EQ(cluster.query("SELECT count(*) FROM runs"), "10\n");

    const CliResult report =
        runCliWithErrors({"station", "report", "--station", cluster.stationUri(), "--format", "csv"});
    ASSERT_EQ(report.exitCode, 0) << testing::PrintToString(report.lines);
    EXPECT_EQ(report.lines[1], "all,,10,9,9,0.900");
    EXPECT_NE(std::find(report.lines.begin(), report.lines.end(), "station,bench-b,4,4,4,1.000"), report.lines.end())
        << testing::PrintToString(report.lines);
}

TEST_F(CliStationDatabase, AServerAwayBeforeABoardLeavesItUntouched)
{
    const std::string dump = tempPath("dump.bin");
    const auto board = startFleet(fleets, {simPath(), "serial", "--dump", dump}, 1, "PTY ");
    ASSERT_EQ(board.size(), 1u);
    ASSERT_TRUE(cluster.stop());
    const CliResult away = runCliWithErrors(stationArgs(board, "bench-a"));
    EXPECT_EQ(away.exitCode, 4);
    EXPECT_NE(away.lines.back().find("cannot be reached"), std::string::npos) << testing::PrintToString(away.lines);
    fleets[0]->stop();
    EXPECT_EQ(readFile(dump).find_first_not_of('\xFF'), std::string::npos) << "the board was written";
}

// The server goes while a board is written: the board is done, its record waits in the
// spool, and reaches the database once at the next connect.
TEST_F(CliStationDatabase, ARecordOfABoardWrittenWhileTheServerWentReachesItOnceAfterAFlush)
{
    const auto board = startFleet(fleets, {simPath(), "serial", "--baud", "19200"}, 1, "PTY ");
    ASSERT_EQ(board.size(), 1u);
    std::vector<std::string> args = stationArgs(board, "bench-a");
    args.resize(args.size() - 4); // records only
    args.insert(args.begin(), cliPath());
    std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1"};
    shell.insert(shell.end(), args.begin(), args.end());
    ChildProcess station(shell);
    ASSERT_TRUE(station.waitForLine("[ WRITE CMD - wait... ]", 30s));
    ASSERT_TRUE(cluster.stop());
    const CliResult written = collectLines(station);
    EXPECT_EQ(written.exitCode, 4) << testing::PrintToString(written.lines);
    const std::string said = testing::PrintToString(written.lines);
    EXPECT_NE(said.find("the board is written but not recorded"), std::string::npos) << said;
    EXPECT_NE(said.find(spool), std::string::npos) << said;

    ASSERT_TRUE(cluster.start());
    const CliResult flush = runCliWithErrors({"station", "flush", "--station", cluster.stationUri(), "--spool", spool});
    EXPECT_EQ(flush.exitCode, 0) << testing::PrintToString(flush.lines);
    EXPECT_EQ(flush.lines.at(0), "1 records delivered from " + spool + ", 0 left");
    EXPECT_EQ(runCliWithErrors({"station", "flush", "--station", cluster.stationUri(), "--spool", spool}).lines.at(0),
              "0 records delivered from " + spool + ", 0 left");
    EXPECT_EQ(cluster.query("SELECT count(*), min(result), min(station) FROM runs"), "1|ok|bench-a\n");
}

// A station killed at any moment of a board leaves every number issued committed with
// the counter past it, and the rest free.
TEST_F(CliStationDatabase, AStationKilledMidBoardLeavesAConsistentTable)
{
    const auto boards = startFleet(fleets, {simPath(), "serial"}, 3, "PTY ");
    ASSERT_EQ(boards.size(), 3u);
    std::vector<std::string> args = stationArgs(boards, "bench-a");
    args.insert(args.begin(), cliPath());
    ChildProcess station(args);
    // Killed as the first board's number goes on: it follows the verify.
    std::optional<std::string> line;
    while ((line = station.readLine(30s)) && line->find("[ VERIFY OK") == std::string::npos) {
    }
    ASSERT_TRUE(line) << "no board was verified";
    EXPECT_EQ(station.stop(SIGKILL), 128 + SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // The server ends the killed station's transactions as it notices the connections gone.
    while (cluster.query("SELECT count(*) FROM pg_stat_activity WHERE usename = 'station'") != "0\n")
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    const std::string next = cluster.query("SELECT next_number FROM serial_counters");
    const std::string issued = cluster.query("SELECT count(*), coalesce(max(number) + 1, 7000) FROM issued_numbers");
    EXPECT_EQ(issued.substr(issued.find('|') + 1), next) << issued;
    const int count = std::stoi(issued);
    EXPECT_EQ(std::to_string(7000 + count) + "\n", next) << "numbers issued are 7000 on, without a gap";
}

TEST_F(CliStationDatabase, ThePasswordIsNeverInWhatTheProgramSaysNorInTheRecords)
{
    const auto board = startFleet(fleets, {simPath(), "serial"}, 1, "PTY ");
    ASSERT_EQ(board.size(), 1u);
    const CliResult ok = runCliWithErrors(stationArgs(board, "bench-a"));
    EXPECT_EQ(ok.exitCode, 0) << testing::PrintToString(ok.lines);
    const std::string uri = cluster.stationUri();
    const std::string withPassword =
        "postgresql://station:" + std::string(PgCluster::stationPassword) + "@" + uri.substr(uri.find('@') + 1);
    std::vector<std::string> inUri = stationArgs(board, "bench-a");
    std::replace(inUri.begin(), inUri.end(), uri, withPassword);
    const CliResult refused = runCliWithErrors(inUri);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.lines.at(0).find("holds a password"), std::string::npos) << testing::PrintToString(refused.lines);
    ::setenv("PGPASSWORD", "wrong-word-of-the-line", 1);
    const CliResult wrong = runCliWithErrors(stationArgs(board, "bench-a"));
    ::setenv("PGPASSWORD", PgCluster::stationPassword, 1);
    EXPECT_EQ(wrong.exitCode, 4);
    EXPECT_NE(testing::PrintToString(wrong.lines).find("password authentication failed"), std::string::npos)
        << testing::PrintToString(wrong.lines);
    for (const CliResult* r : {&ok, &refused, &wrong})
        for (const std::string& line : r->lines) {
            EXPECT_EQ(line.find(PgCluster::stationPassword), std::string::npos) << line;
            EXPECT_EQ(line.find("wrong-word-of-the-line"), std::string::npos) << line;
        }
    EXPECT_EQ(cluster.query("SELECT count(*) FROM runs WHERE runs::text LIKE '%" + std::string(PgCluster::stationPassword) +
                            "%'"),
              "0\n");
}

} // namespace
