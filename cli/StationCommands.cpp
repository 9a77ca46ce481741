// "station": the station database of a line of stations: init, flush and report.
#include "CliOptions.h"
#include "CommandGroups.h"
#include "DatabaseRecords.h"
#include "IsoTime.h"
#include "RegularFile.h"
#include "StationDatabase.h"
#include "StationReport.h"
#include "UsageError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>
#include <map>
#include <sstream>

namespace {

const char* const stationUsage =
    R"(Usage: RoZevuvivuzuVEZ32-cli station init --station URI [--counter NAME [--start N] [--format FMT]]
       RoZevuvivuzuVEZ32-cli station flush --station URI [--spool FILE]
       RoZevuvivuzuVEZ32-cli station report [--station URI | --record FILE] [--since DATE] [--format csv|json]

  init    creates the station database's tables, or checks those there (safe to run
          again); --counter adds a serial number counter that does not exist yet,
          starting at --start N (default 1), its numbers in --format u32le (default)
          or ascii:N
  flush   delivers the records that waited in the spool file (--spool FILE, default
          ~/.local/state/RoZevuvivuzuVEZ32/station-spool.jsonl) while the database was away
  report  boards per result, per station and per image, and the first-pass yield, from
          the database or from a record file; --since DATE (2024-05-01, or a time such
          as 2024-05-01T06:00) counts the boards from then on

  --station URI   a libpq connection string or URI (postgresql://station@db.example/line);
                  the password comes from ~/.pgpass (or PGPASSFILE) or PGPASSWORD, never
                  from URI
)";

// A line's records of years: read whole, they still fit in memory.
constexpr uint64_t largestRecordFile = 1ull << 30;

struct StationOptions {
    std::string command;
    std::map<std::string, std::string> values; // by option name
};

std::optional<StationOptions> parse(const std::vector<std::string>& args, std::string& error)
{
    static const std::map<std::string, std::vector<std::string>> taken = {
        {"init", {"--station", "--counter", "--start", "--format"}},
        {"flush", {"--station", "--spool"}},
        {"report", {"--station", "--record", "--since", "--format"}},
    };
    StationOptions o;
    if (args.size() < 2 || !taken.count(args[1])) {
        error = "station needs init, flush or report";
        return std::nullopt;
    }
    o.command = args[1];
    const auto& names = taken.at(o.command);
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            error = name + " is no option of station " + o.command;
            return std::nullopt;
        }
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            error = name + " needs a value";
            return std::nullopt;
        }
        if (!o.values.emplace(name, args[++i]).second) {
            error = name + " is given twice";
            return std::nullopt;
        }
    }
    return o;
}

int reportError(const std::string& message)
{
    std::cerr << message << std::endl;
    return ExitCode::FileRefused;
}

int init(const StationOptions& o)
{
    const std::string& uri = o.values.at("--station");
    const auto counter = o.values.find("--counter");
    std::optional<uint64_t> start = 1;
    if (auto given = o.values.find("--start"); given != o.values.end())
        start = counterNumber(given->second);
    const auto format = SerialNumberFormat::parse(o.values.count("--format") ? o.values.at("--format") : "u32le");
    if (counter == o.values.end() && (o.values.count("--start") || o.values.count("--format")))
        return usageError("--start and --format describe a new counter: they need --counter", "station");
    if (!start)
        return usageError("--start needs a number from 0 to 18446744073709551615", "station");
    if (!format)
        return usageError("--format needs u32le or ascii:N (N digits, 1 to 20)", "station");
    if (counter != o.values.end() && (!format->bytesOf(*start) || format->readsAsErased(*start, 0xFF)))
        return usageError("--start " + std::to_string(*start) + " is no number " + format->name() + " can hold",
                          "station");
    if (auto failed = StationDatabase::init(uri))
        return reportError(*failed);
    std::string error;
    auto database = StationDatabase::connect(uri, error);
    if (!database)
        return reportError(error);
    std::cout << "station database " << database->target().text() << ": schema version "
              << StationDatabase::schemaVersion << std::endl;
    if (counter == o.values.end())
        return ExitCode::Success;
    const auto added = database->addCounter(counter->second, *start, *format, error);
    if (!added)
        return reportError("the counter " + counter->second + " could not be added: " + error);
    const auto now = database->counter(counter->second, error);
    if (!now)
        return reportError("the counter " + counter->second + " cannot be read: " + error);
    std::cout << "counter " << counter->second << (*added ? ": added" : ": exists, left as it is") << ", next number "
              << now->next << ", format " << now->format.name() << std::endl;
    return ExitCode::Success;
}

int flush(const StationOptions& o)
{
    std::string error;
    const std::string& uri = o.values.at("--station");
    auto database = StationDatabase::connect(uri, error);
    if (!database)
        return reportError(error);
    const std::string spoolPath = o.values.count("--spool") ? o.values.at("--spool") : SpoolFile::defaultPath();
    DatabaseRecords records(uri, std::move(database), std::make_shared<SpoolFile>(spoolPath));
    const SpoolFile::Delivery delivery = records.deliverSpool();
    std::cout << delivery.delivered << " records delivered from " << spoolPath << ", " << delivery.left << " left"
              << std::endl;
    if (!delivery.error.empty())
        return reportError(delivery.error);
    return ExitCode::Success;
}

int report(const StationOptions& o)
{
    const bool fromDatabase = o.values.count("--station") != 0;
    if (fromDatabase == (o.values.count("--record") != 0))
        return usageError("station report reads --station URI or --record FILE: give one", "station");
    const std::string format = o.values.count("--format") ? o.values.at("--format") : "csv";
    if (format != "csv" && format != "json")
        return usageError("--format needs csv or json, not \"" + format + "\"", "station");
    std::optional<int64_t> since;
    if (auto given = o.values.find("--since"); given != o.values.end()) {
        since = isoSeconds(given->second);
        if (!since)
            return usageError("--since needs a date such as 2024-05-01 or a time such as 2024-05-01T06:00, not \"" +
                                  given->second + "\"",
                              "station");
    }
    StationReport tally;
    std::string error;
    if (fromDatabase) {
        auto database = StationDatabase::connect(o.values.at("--station"), error);
        const auto runs = database ? database->runsSince(since.value_or(0), error) : std::nullopt;
        if (!runs)
            return reportError(error);
        for (const std::string& run : *runs)
            tally.add(run);
    } else {
        const std::string& path = o.values.at("--record");
        // A regular file only: a pipe named by mistake must not hold the command.
        const RegularFileRead read = readRegularFile(path, largestRecordFile);
        if (!read.ok())
            return reportError("the record file " + path + " cannot be read" +
                               (read.failure == RegularFileRead::Failure::NotRegular ? ": it is not a file"
                                : read.failure == RegularFileRead::Failure::TooLarge
                                    ? ": it is larger than " + std::to_string(largestRecordFile) + " bytes"
                                    : ": " + read.systemText));
        std::istringstream in(read.contents);
        for (std::string line; std::getline(in, line);) {
            const auto record = nlohmann::json::parse(line, nullptr, false);
            if (!record.is_object())
                continue;
            const auto time = record.contains("time") && record["time"].is_string()
                                  ? isoSeconds(record["time"].get<std::string>())
                                  : std::nullopt;
            if (since && (!time || *time < *since))
                continue;
            tally.add(line);
        }
    }
    std::cout << (format == "csv" ? tally.csv() : tally.json()) << std::flush;
    return ExitCode::Success;
}

} // namespace

int stationMain(const std::vector<std::string>& args)
{
    if (args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
        std::cout << stationUsage;
        return ExitCode::Success;
    }
    std::string error;
    const auto options = parse(args, error);
    if (!options)
        return usageError(error, "station");
    if (options->command != "report" && !options->values.count("--station"))
        return usageError("station " + options->command + " needs --station URI", "station");
    if (auto uri = options->values.find("--station"); uri != options->values.end())
        if (!readConnectionString(uri->second, error))
            return usageError("--station: " + error, "station");
    if (options->command == "init")
        return init(*options);
    if (options->command == "flush")
        return flush(*options);
    return report(*options);
}
