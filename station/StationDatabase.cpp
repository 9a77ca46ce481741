#include "StationDatabase.h"

#include <charconv>

namespace {

// The first layout. A later one adds its steps after these, and bumps schemaVersion.
const char* const createSchema = R"SQL(
CREATE TABLE IF NOT EXISTS station_schema (version integer NOT NULL);
CREATE TABLE IF NOT EXISTS serial_counters (
    name text PRIMARY KEY,
    next_number numeric(20, 0) NOT NULL CHECK (next_number >= 0),
    format text NOT NULL
);
CREATE TABLE IF NOT EXISTS runs (
    run_id uuid PRIMARY KEY,
    station text NOT NULL,
    time timestamptz NOT NULL,
    target text, link text, chip_id text, chip_name text,
    unique_id text, unique_id_missing text, bootloader_version text,
    image_file text, image_size bigint, image_sha256 text, written jsonb,
    erase_s double precision, write_s double precision, verify_s double precision, verify text,
    serial_number numeric(20, 0), serial_number_state text, serial_address text, serial_format text,
    result text NOT NULL, reason text,
    tries jsonb NOT NULL,
    try_count integer GENERATED ALWAYS AS (jsonb_array_length(tries)) STORED,
    program_version text,
    recorded_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS runs_by_time ON runs (time);
CREATE TABLE IF NOT EXISTS issued_numbers (
    counter text NOT NULL REFERENCES serial_counters (name),
    number numeric(20, 0) NOT NULL,
    unique_id text,
    run_id uuid NOT NULL,
    station text NOT NULL,
    reserialised boolean NOT NULL,
    issued_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (counter, number)
);
-- One number per chip and counter, but for those given on purpose (--reserialise).
CREATE UNIQUE INDEX IF NOT EXISTS issued_numbers_one_per_chip
    ON issued_numbers (counter, unique_id) WHERE NOT reserialised;
INSERT INTO station_schema (version) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM station_schema);
)SQL";

// The columns of a run that its record's fields fill (by name).
const char* const runColumns =
    "run_id, station, time, target, link, chip_id, chip_name, unique_id, unique_id_missing, bootloader_version, "
    "image_file, image_size, image_sha256, written, erase_s, write_s, verify_s, verify, serial_number, "
    "serial_number_state, serial_address, serial_format, result, reason, tries, program_version";

// Any number: two stations running init at once take turns.
constexpr const char* initLock = "4207315569";

std::optional<int> schemaVersionIn(PgConnection& connection, std::string& error)
{
    const auto present = connection.exec("SELECT to_regclass('station_schema') IS NOT NULL", {}, error);
    if (!present)
        return std::nullopt;
    if (present->at(0).at(0) != "t") {
        error.clear();
        return 0;
    }
    const auto version = connection.exec("SELECT max(version) FROM station_schema", {}, error);
    if (!version)
        return std::nullopt;
    const auto& text = version->at(0).at(0);
    return text ? std::stoi(*text) : 0;
}

std::string newerSchema(int version)
{
    return "the station database's schema is version " + std::to_string(version) + ", newer than this program's (" +
           std::to_string(StationDatabase::schemaVersion) + "): use a newer program";
}

} // namespace

std::optional<uint64_t> counterNumber(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    uint64_t number = 0;
    const auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), number);
    if (failure != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return number;
}

StationDatabase::StationDatabase(std::unique_ptr<PgConnection> connection, PgTarget target)
    : FConnection(std::move(connection)), FTarget(std::move(target))
{
}

std::optional<std::string> StationDatabase::checkSchema(PgConnection& connection)
{
    std::string error;
    const auto version = schemaVersionIn(connection, error);
    if (!version)
        return "the station database's schema cannot be read: " + error;
    if (*version == 0)
        return std::string("the database holds no station schema: run station init first");
    if (*version > schemaVersion)
        return newerSchema(*version);
    if (*version < schemaVersion)
        return "the station database's schema is version " + std::to_string(*version) + ": run station init to bring it up to date";
    return std::nullopt;
}

std::unique_ptr<StationDatabase> StationDatabase::connect(const std::string& conninfo, std::string& error)
{
    const auto target = readConnectionString(conninfo, error);
    if (!target)
        return nullptr;
    auto connection = PgConnection::open(conninfo, error);
    if (!connection) {
        error = "the station database " + target->text() + " cannot be reached: " + error;
        return nullptr;
    }
    if (auto refused = checkSchema(*connection)) {
        error = "the station database " + target->text() + ": " + *refused;
        return nullptr;
    }
    return std::unique_ptr<StationDatabase>(new StationDatabase(std::move(connection), *target));
}

std::optional<std::string> StationDatabase::init(const std::string& conninfo)
{
    std::string error;
    const auto target = readConnectionString(conninfo, error);
    if (!target)
        return error;
    auto connection = PgConnection::open(conninfo, error);
    if (!connection)
        return "the station database " + target->text() + " cannot be reached: " + error;
    if (auto failed = connection->run(std::string("BEGIN; SELECT pg_advisory_xact_lock(") + initLock + ")"))
        return "the station database " + target->text() + ": " + *failed;
    const auto version = schemaVersionIn(*connection, error);
    if (!version)
        return "the station database " + target->text() + ": " + error;
    if (*version > schemaVersion)
        return "the station database " + target->text() + ": " + newerSchema(*version);
    if (auto failed = connection->run(std::string(createSchema) + "; COMMIT"))
        return "the station database " + target->text() + ": the schema could not be made: " + *failed;
    return std::nullopt;
}

std::optional<StationDatabase::Counter> StationDatabase::counter(const std::string& name, std::string& error)
{
    error.clear();
    const auto rows = FConnection->exec("SELECT next_number, format FROM serial_counters WHERE name = $1", {name}, error);
    if (!rows || rows->empty())
        return std::nullopt;
    const auto next = counterNumber(rows->front().at(0));
    const auto format = SerialNumberFormat::parse(rows->front().at(1).value_or(""));
    if (!next || !format) {
        error = "the counter " + name + " holds no number and format this program reads";
        return std::nullopt;
    }
    return Counter{*next, *format};
}

std::optional<bool> StationDatabase::addCounter(const std::string& name, uint64_t start, const SerialNumberFormat& format,
                                                std::string& error)
{
    const auto rows = FConnection->exec(
        "INSERT INTO serial_counters (name, next_number, format) VALUES ($1, $2, $3) ON CONFLICT (name) DO NOTHING "
        "RETURNING name",
        {name, std::to_string(start), format.name()}, error);
    if (!rows)
        return std::nullopt;
    return !rows->empty();
}

std::optional<uint64_t> StationDatabase::numberOf(const std::string& counter, const std::string& uniqueId,
                                                  std::string& error)
{
    error.clear();
    const auto rows = FConnection->exec("SELECT min(number) FROM issued_numbers WHERE counter = $1 AND unique_id = $2",
                                        {counter, uniqueId}, error);
    if (!rows)
        return std::nullopt;
    return counterNumber(rows->front().at(0));
}

std::optional<std::string> StationDatabase::recordRun(const std::string& recordJson)
{
    std::string error;
    const std::string sql = std::string("INSERT INTO runs (") + runColumns + ") SELECT " + runColumns +
                            " FROM jsonb_populate_record(NULL::runs, $1::jsonb) ON CONFLICT (run_id) DO NOTHING";
    if (!FConnection->exec(sql, {recordJson}, error))
        return error;
    return std::nullopt;
}

std::optional<std::vector<std::string>> StationDatabase::runsSince(int64_t since, std::string& error)
{
    // The fields a report counts by, named as in the record file.
    const std::string sql = "SELECT json_build_object('station', station, 'result', result, 'image_sha256', "
                            "image_sha256, 'tries', tries)::text FROM runs WHERE time >= to_timestamp($1) ORDER BY time";
    const auto rows = FConnection->exec(sql, {std::to_string(since)}, error);
    if (!rows)
        return std::nullopt;
    std::vector<std::string> records;
    for (const PgRow& row : *rows)
        records.push_back(row.at(0).value_or("{}"));
    return records;
}

bool StationDatabase::answers()
{
    std::string error;
    return FConnection->exec("SELECT 1", {}, error).has_value();
}
