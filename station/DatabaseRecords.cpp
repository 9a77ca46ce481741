#include "DatabaseRecords.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <random>

DatabaseRecords::DatabaseRecords(std::string conninfo, std::unique_ptr<StationDatabase> database,
                                 std::shared_ptr<SpoolFile> spool)
    : FConninfo(std::move(conninfo)), FTarget(database->target().text()), FSpool(std::move(spool)),
      FDatabase(std::move(database))
{
}

StationDatabase* DatabaseRecords::database(std::string& error)
{
    if (FDatabase && FDatabase->answers())
        return FDatabase.get();
    FDatabase = StationDatabase::connect(FConninfo, error);
    return FDatabase.get();
}

std::optional<std::string> DatabaseRecords::refusalFor(const std::string&)
{
    const std::lock_guard<std::mutex> lock(FMutex);
    std::string error;
    if (!database(error))
        return error + ": the board is not touched, as its record would have no place";
    return std::nullopt;
}

std::optional<std::string> DatabaseRecords::append(const std::string& record)
{
    std::string why;
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        StationDatabase* db = database(why);
        if (db) {
            const auto failed = db->recordRun(record);
            if (!failed)
                return std::nullopt;
            why = *failed;
        }
    }
    const auto fields = nlohmann::json::parse(record, nullptr, false);
    const bool written = fields.is_object() && fields.value("result", std::string()) == "ok";
    const std::string notRecorded =
        std::string(written ? "the board is written but not recorded" : "the board's record did not reach the database") +
        " (" + why + ")";
    if (auto lost = FSpool->add(record, FTarget))
        return notRecorded + ", and its record could not be kept either: " + *lost;
    return notRecorded + ": its record waits in " + FSpool->path() +
           " and goes to the database at the next connect (station flush)";
}

SpoolFile::Delivery DatabaseRecords::deliverSpool()
{
    return FSpool->deliver(FTarget, [this](const std::string& record) -> std::optional<std::string> {
        const std::lock_guard<std::mutex> lock(FMutex);
        std::string error;
        StationDatabase* db = database(error);
        return db ? db->recordRun(record) : std::optional<std::string>(error);
    });
}

std::string newRunId()
{
    std::random_device random;
    std::array<uint32_t, 4> words{};
    for (uint32_t& word : words)
        word = random();
    words[1] = (words[1] & 0xFFFF0FFFu) | 0x00004000u; // version 4
    words[2] = (words[2] & 0x3FFFFFFFu) | 0x80000000u; // the RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%04x%08x", words[0], words[1] >> 16, words[1] & 0xFFFF,
                  words[2] >> 16, words[2] & 0xFFFF, words[3]);
    return text;
}
