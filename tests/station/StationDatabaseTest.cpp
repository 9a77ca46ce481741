// The station database against a real PostgreSQL server of the test's own: its schema,
// serial numbers taken in transactions, the spool while the server is away, and the
// password kept out of every text.
#include "DatabaseCounter.h"
#include "DatabaseRecords.h"
#include "PgCluster.h"
#include "StationDatabase.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <thread>

namespace {

// Each test gets its own PgCluster and a schema made by init. A connection URI carries no
// password, so PGPASSWORD is set for the whole process before connect.
class StationDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cluster.ok()) << cluster.why();
        ::setenv("PGPASSWORD", PgCluster::stationPassword, 1);
        // init returns no text on success and an error text otherwise; the first test shows a
        // second call changes nothing.
        ASSERT_EQ(StationDatabase::init(cluster.stationUri()), std::nullopt);
        std::string error;
        database = StationDatabase::connect(cluster.stationUri(), error);
        ASSERT_TRUE(database) << error;
    }
    void addCounter(const std::string& name, uint64_t start)
    {
        std::string error;
        // The {} argument is passed unchanged; the counter check test reports such a counter's
        // format as u32le.
        ASSERT_EQ(database->addCounter(name, start, {}, error), true) << error;
    }
    // A board's numbers, asked as a run asks: the refusal first, then the number.
    std::unique_ptr<SerialNumbers::Lease> take(DatabaseCounter& counter, const std::string& uniqueId, std::string& error)
    {
        // A fresh run id for each board, as each run has its own.
        auto numbers = counter.forBoard(newRunId());
        // A refusal becomes the error and no lease, which matches the order a run follows.
        if (auto refused = numbers->refusalFor(uniqueId, "")) {
            error = *refused;
            return nullptr;
        }
        // The number stays taken until keep() on the lease; dropping the lease without keep()
        // gives it back.
        return numbers->take(uniqueId, {}, error);
    }

    PgCluster cluster;
    std::unique_ptr<StationDatabase> database;
};

TEST_F(StationDatabaseTest, InitIsSafeToRunAgainAndANewerSchemaIsRefused)
{
    EXPECT_EQ(StationDatabase::init(cluster.stationUri()), std::nullopt) << "a second init changes nothing";
    EXPECT_EQ(cluster.query("SELECT count(*) FROM station_schema"), "1\n");
    // A version above this program's makes both connect and init refuse, and init must leave the
    // row unchanged.
    ASSERT_EQ(cluster.query("UPDATE station_schema SET version = 99"), "ok");
    std::string error;
    EXPECT_FALSE(StationDatabase::connect(cluster.stationUri(), error));
    EXPECT_NE(error.find("schema is version 99, newer than this program's (1)"), std::string::npos) << error;
    const auto refused = StationDatabase::init(cluster.stationUri());
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("newer"), std::string::npos) << *refused;
    EXPECT_EQ(cluster.query("SELECT version FROM station_schema"), "99\n") << "init left a newer schema alone";
}

TEST_F(StationDatabaseTest, ADatabaseWithoutTheSchemaIsRefused)
{
    // Without the station_schema table, connect refuses with a hint to run init.
    ASSERT_EQ(cluster.query("DROP TABLE station_schema"), "ok");
    std::string error;
    EXPECT_FALSE(StationDatabase::connect(cluster.stationUri(), error));
    EXPECT_NE(error.find("holds no station schema: run station init"), std::string::npos) << error;
}

// Eight boards on four threads at once, each keeping its number: every number once.
TEST_F(StationDatabaseTest, NumbersTakenAtOnceAreEachHandedOutOnce)
{
    addCounter("line", 5000);
    // The last argument selects reserialising; false here, so a chip that already has a number is
    // refused.
    auto counter = std::make_shared<DatabaseCounter>(cluster.stationUri(), "line", "bench-1", false);
    std::mutex mutex;
    std::multiset<uint64_t> numbers;
    std::vector<std::string> failures;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int board = 0; board < 2; ++board) {
                std::string error;
                auto lease = take(*counter, "chip-" + std::to_string(t) + "-" + std::to_string(board), error);
                // kept is empty on success; otherwise it holds keep()'s error or the failed take's
                // error, so one vector collects both kinds of failure.
                const auto kept = lease ? lease->keep() : std::optional<std::string>(error);
                // Only the shared containers are guarded; take and keep run on all four threads at
                // once.
                const std::lock_guard<std::mutex> lock(mutex);
                if (kept)
                    failures.push_back(*kept);
                else
                    numbers.insert(lease->number());
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(failures.empty()) << testing::PrintToString(failures);
    // Eight keeps with no failures must give exactly 5000 to 5007, with no gap and no repeat.
    EXPECT_EQ(numbers, (std::multiset<uint64_t>{5000, 5001, 5002, 5003, 5004, 5005, 5006, 5007}));
    // The counter moves to one past the last number kept.
    EXPECT_EQ(cluster.query("SELECT next_number FROM serial_counters WHERE name = 'line'"), "5008\n");
    EXPECT_EQ(cluster.query("SELECT count(DISTINCT unique_id) FROM issued_numbers"), "8\n");
}

// A board that fails gives its number back; so does a station whose connection ends
// mid-board (the server ends its transaction).
TEST_F(StationDatabaseTest, ANumberNotKeptGoesBackAlsoWhenTheConnectionEnds)
{
    addCounter("line", 100);
    auto counter = std::make_shared<DatabaseCounter>(cluster.stationUri(), "line", "bench-1", false);
    std::string error;
    {
        // This lease is dropped without keep(), so 100 returns to the counter.
        auto failed = take(*counter, "chip-a", error);
        ASSERT_TRUE(failed) << error;
        EXPECT_EQ(failed->number(), 100u);
    }
    auto cut = take(*counter, "chip-b", error);
    ASSERT_TRUE(cut) << error;
    EXPECT_EQ(cut->number(), 100u) << "the failed board's number is the next one's";
    // Ends the server process whose transaction is still open for the lease; a non-empty result
    // shows at least one was ended.
    ASSERT_NE(cluster.query("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'station' AND "
                            "state LIKE 'idle in transaction%'"),
              "");
    // keep() now fails, since the server rolled back the transaction that held the number.
    const auto notKept = cut->keep();
    ASSERT_TRUE(notKept);
    EXPECT_NE(notKept->find("did not take it"), std::string::npos) << *notKept;
    // After the rollback, the counter is still at 100 and no number is recorded as issued.
    EXPECT_EQ(cluster.query("SELECT next_number FROM serial_counters"), "100\n");
    EXPECT_EQ(cluster.query("SELECT count(*) FROM issued_numbers"), "0\n");
    // The number went onto a board the database does not know of: this station stops numbering.
    EXPECT_FALSE(take(*counter, "chip-c", error));
    // The station refuses further boards, because number 100 may be on a board the database has no
    // row for.
    EXPECT_NE(error.find("hands out no more numbers"), std::string::npos) << error;
}

TEST_F(StationDatabaseTest, ANumberedChipIsRefusedUnlessReserialised)
{
    addCounter("line", 1);
    auto counter = std::make_shared<DatabaseCounter>(cluster.stationUri(), "line", "bench-1", false);
    std::string error;
    auto first = take(*counter, "0123456789ABCDEF01234567", error);
    ASSERT_TRUE(first) << error;
    // Once this number is kept, the database links the chip to number 1, so the next take for it
    // is refused.
    ASSERT_EQ(first->keep(), std::nullopt);
    EXPECT_FALSE(take(*counter, "0123456789ABCDEF01234567", error));
    EXPECT_NE(error.find("has serial number 1 already (the station database says so)"), std::string::npos) << error;

    // A reserialising counter lets the same chip through and gives it the next number, 2.
    auto again = std::make_shared<DatabaseCounter>(cluster.stationUri(), "line", "bench-1", true);
    auto second = take(*again, "0123456789ABCDEF01234567", error);
    ASSERT_TRUE(second) << error;
    EXPECT_EQ(second->number(), 2u);
    EXPECT_EQ(second->keep(), std::nullopt);
    // Each issued number records whether it was a reserialisation: false for 1, true for 2.
    EXPECT_EQ(cluster.query("SELECT string_agg(number::text || ':' || reserialised, ',' ORDER BY number) FROM issued_numbers"),
              "1:false,2:true\n");
}

TEST_F(StationDatabaseTest, ACounterIsCheckedBeforeAnyBoard)
{
    // 4294967295 is 0xFFFFFFFF, which the check refuses for u32le because it reads as erased
    // flash.
    addCounter("line", 4294967295);
    std::string error;
    DatabaseCounter missing(cluster.stationUri(), "other", "bench-1", false);
    // A counter name with no row in the database is refused before any board.
    EXPECT_FALSE(missing.check(*database, std::nullopt, error));
    EXPECT_NE(error.find("has no serial number counter other"), std::string::npos) << error;
    DatabaseCounter full(cluster.stationUri(), "line", "bench-1", false);
    EXPECT_FALSE(full.check(*database, std::nullopt, error));
    EXPECT_NE(error.find("reads as erased flash"), std::string::npos) << error;
    // A format passed in must match the counter's own; nullopt uses the counter's format without
    // comparing.
    EXPECT_FALSE(full.check(*database, SerialNumberFormat::parse("ascii:8"), error));
    EXPECT_NE(error.find("differs from the counter line's format, u32le"), std::string::npos) << error;
}

// Records go to the database; while it is away they wait in the spool, and reach it
// once, however often the spool is delivered.
TEST_F(StationDatabaseTest, ARecordTheServerDidNotTakeIsSpooledAndDeliveredOnce)
{
    const std::string spoolPath = tempPath("spool.jsonl");
    // Removed first, so the spool starts empty for the delivery counts below.
    std::remove(spoolPath.c_str());
    auto spool = std::make_shared<SpoolFile>(spoolPath);
    // database is moved in, so the fixture's pointer is empty from here on.
    DatabaseRecords records(cluster.stationUri(), std::move(database), spool);
    const auto record = [](const std::string& runId) {
        return R"({"run_id":")" + runId + R"(","station":"bench-1","time":"2026-12-14T10:00:00.000+00:00",)"
               R"("target":"/dev/pts/3","result":"ok","tries":[{"result":"ok"}],"image_sha256":"ab"})";
    };
    // Taken by the running server, so append returns no text.
    EXPECT_EQ(records.append(record(newRunId())), std::nullopt);
    ASSERT_TRUE(cluster.stop());
    EXPECT_TRUE(records.refusalFor("chip")) << "no board is let through while the records have no place";
    const std::string late = newRunId();
    // While the server is stopped, append keeps the record in the spool and returns a warning.
    const auto spooled = records.append(record(late));
    ASSERT_TRUE(spooled);
    EXPECT_NE(spooled->find("written but not recorded"), std::string::npos) << *spooled;
    ASSERT_TRUE(cluster.start());
    EXPECT_EQ(records.refusalFor("chip"), std::nullopt);
    // The first delivery moves the one spooled record to the database.
    EXPECT_EQ(records.deliverSpool().delivered, 1);
    EXPECT_EQ(records.deliverSpool().delivered, 0) << "the spool is empty once delivered";
    // A spool delivered again (a rewrite that failed, a copy) doubles nothing.
    ASSERT_EQ(spool->add(record(late), "station@127.0.0.1:" + cluster.stationUri().substr(cluster.stationUri().rfind(':') + 1)),
              std::nullopt);
    // The copy counts as delivered, yet the runs table still holds two distinct run ids.
    EXPECT_EQ(records.deliverSpool().delivered, 1);
    // The result reads as count, distinct run_id and min(try_count), joined by '|'.
    EXPECT_EQ(cluster.query("SELECT count(*), count(DISTINCT run_id), min(try_count) FROM runs"), "2|2|1\n");
}

TEST_F(StationDatabaseTest, APasswordIsTakenFromTheEnvironmentOnlyAndNeverShown)
{
    std::string error;
    const std::string uri = cluster.stationUri();
    // Builds the URI with the password inserted, keeping everything after its '@'.
    const std::string withPassword = "postgresql://station:" + std::string(PgCluster::stationPassword) + "@" +
                                     uri.substr(uri.find('@') + 1);
    EXPECT_FALSE(StationDatabase::connect(withPassword, error));
    EXPECT_NE(error.find("holds a password"), std::string::npos) << error;
    // The error must not repeat the password it refused.
    EXPECT_EQ(error.find(PgCluster::stationPassword), std::string::npos) << error;
    ::setenv("PGPASSWORD", "not-the-password", 1);
    EXPECT_FALSE(StationDatabase::connect(uri, error));
    EXPECT_NE(error.find("password authentication failed"), std::string::npos) << error;
    // An authentication failure must not show the wrong password either.
    EXPECT_EQ(error.find("not-the-password"), std::string::npos) << error;
    ::setenv("PGPASSWORD", PgCluster::stationPassword, 1);
}

} // namespace
