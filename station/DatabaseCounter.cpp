#include "DatabaseCounter.h"

#include <limits>

// A reserved number: its transaction stays open until the board holds it.
class DatabaseCounter::Lease : public SerialNumbers::Lease {
public:
    Lease(std::unique_ptr<StationDatabase> database, uint64_t number, DatabaseCounter& counter)
        : FDatabase(std::move(database)), FNumber(number), FCounter(counter)
    {
    }
    ~Lease() override
    {
        // Unkept: the number goes back (closing the connection would do it too).
        if (!FKept)
            (void)FDatabase->sql().run("ROLLBACK");
    }
    uint64_t number() const override { return FNumber; }
    std::optional<std::string> keep() override
    {
        FKept = true;
        std::string error;
        const bool moved = FDatabase->sql().exec("UPDATE serial_counters SET next_number = $2 WHERE name = $1",
                                                 {FCounter.FCounter, std::to_string(FNumber + 1)}, error)
                               .has_value();
        if (moved) {
            if (auto failed = FDatabase->sql().run("COMMIT"))
                error = *failed;
            else
                return std::nullopt;
        }
        const std::lock_guard<std::mutex> lock(FCounter.FMutex);
        FCounter.FStuck = "serial number " + std::to_string(FNumber) + " went onto a board, but the station database did "
                          "not take it (" + error + "), so it may be given to another board: this station hands out "
                          "no more numbers until it starts again; erase that board's number or give it --reserialise";
        return "the station database did not take it (" + error + "): the number may be given to another board";
    }

private:
    std::unique_ptr<StationDatabase> FDatabase;
    uint64_t FNumber;
    DatabaseCounter& FCounter; // outlives its leases
    bool FKept = false;
};

// One board's run's view of the counter: its run id goes with the number it takes.
class DatabaseCounter::BoardNumbers : public SerialNumbers {
public:
    BoardNumbers(std::shared_ptr<DatabaseCounter> counter, std::string runId)
        : FCounter(std::move(counter)), FRunId(std::move(runId))
    {
    }
    std::optional<std::string> refusalFor(const std::string& uniqueId, const std::string& unread) override
    {
        return FCounter->refusalFor(uniqueId, unread);
    }
    std::unique_ptr<Lease> take(const std::string& uniqueId, const std::function<bool()>& stopAsked,
                                std::string& error) override
    {
        return FCounter->take(uniqueId, FRunId, stopAsked, error);
    }

private:
    std::shared_ptr<DatabaseCounter> FCounter;
    std::string FRunId;
};

DatabaseCounter::DatabaseCounter(std::string conninfo, std::string counter, std::string station, bool reserialise)
    : FConninfo(std::move(conninfo)), FCounter(std::move(counter)), FStation(std::move(station)), FReserialise(reserialise)
{
}

std::shared_ptr<SerialNumbers> DatabaseCounter::forBoard(const std::string& runId)
{
    return std::make_shared<BoardNumbers>(shared_from_this(), runId);
}

std::optional<SerialNumberFormat> DatabaseCounter::check(StationDatabase& database,
                                                         const std::optional<SerialNumberFormat>& format,
                                                         std::string& error)
{
    const auto counter = database.counter(FCounter, error);
    if (!counter) {
        if (error.empty())
            error = "the station database has no serial number counter " + FCounter +
                    ": station init --counter " + FCounter + " makes one";
        return std::nullopt;
    }
    if (format && format->name() != counter->format.name()) {
        error = "--serial-format " + format->name() + " differs from the counter " + FCounter + "'s format, " +
                counter->format.name();
        return std::nullopt;
    }
    const std::string exhausted = "the serial number counter " + FCounter + " is exhausted for " +
                                  counter->format.name() + ": its next number, " + std::to_string(counter->next);
    if (!counter->format.bytesOf(counter->next)) {
        error = exhausted + ", does not fit";
        return std::nullopt;
    }
    if (counter->format.readsAsErased(counter->next, 0xFF)) {
        error = exhausted + ", reads as erased flash";
        return std::nullopt;
    }
    return counter->format;
}

std::optional<std::string> DatabaseCounter::refusalFor(const std::string& uniqueId, const std::string& unread)
{
    std::string error;
    auto database = StationDatabase::connect(FConninfo, error);
    if (!database)
        return error + ": the board is not touched";
    if (FReserialise)
        return std::nullopt;
    if (uniqueId.empty() && !unread.empty())
        return unreadUniqueIdRefusal(unread);
    if (uniqueId.empty())
        return std::nullopt;
    const auto given = database->numberOf(FCounter, uniqueId, error);
    if (!given && !error.empty())
        return "the station database cannot tell whether the board has a serial number (" + error +
               "): the board is not touched";
    if (!given)
        return std::nullopt;
    return numberedAlreadyRefusal(uniqueId, *given, "the station database");
}

std::unique_ptr<SerialNumbers::Lease> DatabaseCounter::take(const std::string& uniqueId, const std::string& runId,
                                                            const std::function<bool()>& stopAsked, std::string& error)
{
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        if (FStuck) {
            error = *FStuck;
            return nullptr;
        }
    }
    auto database = StationDatabase::connect(FConninfo, error);
    if (!database)
        return nullptr;
    PgConnection& sql = database->sql();
    const std::string failed = "the serial number counter " + FCounter + ": ";
    if (auto refused = sql.run("BEGIN")) {
        error = failed + *refused;
        return nullptr;
    }
    // The row stays locked until the board holds the number: another station waits.
    const auto rows =
        sql.exec("SELECT next_number FROM serial_counters WHERE name = $1 FOR UPDATE", {FCounter}, error, stopAsked);
    if (!rows || rows->empty()) {
        error = failed + (rows ? "it is gone from the station database" : error);
        return nullptr;
    }
    const auto number = counterNumber(rows->front().at(0));
    if (!number || *number == std::numeric_limits<uint64_t>::max()) {
        error = failed + (number ? "it is exhausted: its next number is the last it can hold" : "it holds no number");
        return nullptr;
    }
    const auto bound = sql.exec("INSERT INTO issued_numbers (counter, number, unique_id, run_id, station, reserialised) "
                                "VALUES ($1, $2, NULLIF($3, ''), $4::uuid, $5, $6)",
                                {FCounter, std::to_string(*number), uniqueId, runId, FStation, FReserialise ? "t" : "f"},
                                error, stopAsked);
    if (!bound) {
        // 23505: a unique index refused it.
        if (sql.lastState() == "23505")
            error = failed + "number " + std::to_string(*number) +
                    " was issued before, or the board has a number already: " + error;
        else
            error = failed + error;
        return nullptr;
    }
    return std::make_unique<Lease>(std::move(database), *number, *this);
}
