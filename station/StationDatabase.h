#pragma once
#include "PgConnection.h"
#include "SerialNumberFormat.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A line of stations' shared database: the runs of every board, the serial number
// counters and the numbers issued from them. Its schema carries a version, checked on
// every connect, so that a program never writes into a layout it does not know.
class StationDatabase {
public:
    static constexpr int schemaVersion = 1;

    // Connects (conninfo: a libpq connection string or URI without a password) and checks
    // the schema; nothing, with error, when the server cannot be reached or the database
    // has no station schema or one of another version.
    static std::unique_ptr<StationDatabase> connect(const std::string& conninfo, std::string& error);
    // Creates the schema, or leaves it as it is where it is this version (safe to run
    // again, from several stations at once); the reason when it cannot.
    static std::optional<std::string> init(const std::string& conninfo);

    struct Counter {
        uint64_t next = 0;
        SerialNumberFormat format;
    };
    // The counter name, or nothing (error empty: there is none; else why it cannot be read).
    std::optional<Counter> counter(const std::string& name, std::string& error);
    // Adds the counter unless one of that name exists; whether it was added, nothing with
    // error when it could not be.
    std::optional<bool> addCounter(const std::string& name, uint64_t start, const SerialNumberFormat& format,
                                   std::string& error);
    // The number the board with uniqueId was first given from the counter; nothing (error
    // empty) when none, else why it cannot be told.
    std::optional<uint64_t> numberOf(const std::string& counter, const std::string& uniqueId, std::string& error);
    // One run's record (JSON, with run_id and station) into the runs table, once: a run
    // already there is left as it is. The reason when it could not be written.
    std::optional<std::string> recordRun(const std::string& recordJson);
    // The runs since the moment (seconds since the epoch), oldest first, each as JSON with
    // the fields a report counts by (station, result, image_sha256, tries).
    std::optional<std::vector<std::string>> runsSince(int64_t since, std::string& error);
    // Whether the server still answers.
    bool answers();

    PgConnection& sql() { return *FConnection; }
    const PgTarget& target() const { return FTarget; }

private:
    StationDatabase(std::unique_ptr<PgConnection> connection, PgTarget target);
    static std::optional<std::string> checkSchema(PgConnection& connection);

    std::unique_ptr<PgConnection> FConnection;
    PgTarget FTarget;
};

// A number as PostgreSQL's numeric text gives it; nothing when it is no whole number a
// 64-bit counter holds.
std::optional<uint64_t> counterNumber(const std::optional<std::string>& text);
