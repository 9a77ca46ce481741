#include "RecordFile.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

RecordFile::RecordFile(std::unique_ptr<AppendFile> file) : FFile(std::move(file)) {}

std::shared_ptr<RecordFile> RecordFile::open(const std::string& path, std::string& error)
{
    auto file = AppendFile::open(path, error);
    if (!file)
        return nullptr;
    std::shared_ptr<RecordFile> records(new RecordFile(std::move(file)));
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        records->learn(line);
    return records;
}

std::optional<std::string> RecordFile::sharedWith(const std::string& path,
                                                  const std::vector<std::pair<std::string, std::string>>& others)
{
    for (const auto& [what, other] : others) {
        std::error_code failure;
        if (!other.empty() && std::filesystem::equivalent(path, other, failure) && !failure)
            return path + " is " + what + " (" + other + "): records would be written into it";
    }
    return std::nullopt;
}

std::optional<std::string> RecordFile::append(const std::string& record)
{
    if (auto failure = FFile->append(record + "\n"))
        return failure;
    learn(record);
    return std::nullopt;
}

std::optional<uint64_t> RecordFile::serialNumberOf(const std::string& uniqueId) const
{
    const std::lock_guard<std::mutex> lock(FMutex);
    const auto found = FSerialNumbers.find(uniqueId);
    return found == FSerialNumbers.end() ? std::nullopt : std::optional<uint64_t>(found->second);
}

void RecordFile::learn(const std::string& line)
{
    const auto record = nlohmann::json::parse(line, nullptr, false);
    if (!record.is_object())
        return;
    const auto id = record.find("unique_id");
    const auto number = record.find("serial_number");
    if (id == record.end() || !id->is_string() || number == record.end() || !number->is_number_unsigned())
        return;
    const std::lock_guard<std::mutex> lock(FMutex);
    FSerialNumbers[id->get<std::string>()] = number->get<uint64_t>();
}
