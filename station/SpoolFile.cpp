#include "SpoolFile.h"

#include "AppendFile.h"
#include "LockedFile.h"
#include "ProgramNames.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

namespace {
using Json = nlohmann::json;
constexpr int lockWaitMs = 10000;
constexpr const char* databaseKey = "spooled_for";
} // namespace

std::string SpoolFile::defaultPath()
{
    return (stateHome() / "RoZevuvivuzuVEZ32" / "station-spool.jsonl").string();
}

std::optional<std::string> SpoolFile::add(const std::string& record, const std::string& database)
{
    Json line = Json::parse(record, nullptr, false);
    if (!line.is_object())
        return "the record is no JSON object";
    line[databaseKey] = database;
    const std::lock_guard<std::mutex> lock(FMutex);
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(FPath).parent_path(), ignored);
    std::string error;
    // Made where missing, before the lock is taken: closing another descriptor of a
    // locked file would drop its lock.
    if (!AppendFile::open(FPath, error))
        return "the spool file " + FPath + ": " + error;
    auto file = LockedFile::open(FPath, lockWaitMs, error);
    if (!file)
        return "the spool file " + FPath + ": " + error;
    auto contents = file->read(largestSpool, error);
    if (!contents)
        return "the spool file " + FPath + ": " + error;
    if (!contents->empty() && contents->back() != '\n')
        *contents += '\n';
    if (auto failed = file->rewrite(*contents + line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n"))
        return "the spool file " + FPath + ": " + *failed;
    return std::nullopt;
}

SpoolFile::Delivery SpoolFile::deliver(const std::string& database,
                                       const std::function<std::optional<std::string>(const std::string&)>& take)
{
    Delivery delivery;
    const std::lock_guard<std::mutex> lock(FMutex);
    if (!std::filesystem::exists(FPath))
        return delivery;
    auto file = LockedFile::open(FPath, lockWaitMs, delivery.error);
    if (!file)
        return delivery;
    const auto contents = file->read(largestSpool, delivery.error);
    if (!contents)
        return delivery;
    std::istringstream lines(*contents);
    std::string kept;
    for (std::string text; std::getline(lines, text);) {
        Json line = Json::parse(text, nullptr, false);
        // A line cut short (a power cut while it was written) is no record.
        if (!line.is_object())
            continue;
        if (line.value(databaseKey, std::string()) != database) {
            kept += text + "\n";
            continue;
        }
        line.erase(databaseKey);
        if (auto refused = take(line.dump())) {
            ++delivery.left;
            delivery.error = *refused;
            kept += text + "\n";
        } else {
            ++delivery.delivered;
        }
    }
    // A record delivered and still here (the rewrite failed) is delivered once only all
    // the same: the database keeps the first of a run.
    if (delivery.delivered > 0)
        if (auto failed = file->rewrite(kept))
            delivery.error = "the spool file " + FPath + " could not be rewritten: " + *failed;
    return delivery;
}
