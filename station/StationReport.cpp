#include "StationReport.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

using Json = nlohmann::json;

// A record file's records carry no station: it is the one that kept the file.
constexpr const char* fileStation = "(this record file)";

void count(StationReport::Tally& tally, bool ok, bool firstPass)
{
    ++tally.boards;
    tally.ok += ok;
    tally.firstPassOk += ok && firstPass;
}

std::string yieldOf(const StationReport::Tally& tally)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.3f", tally.boards ? static_cast<double>(tally.firstPassOk) / tally.boards : 0.0);
    return text;
}

// RFC 4180: a field with a comma, quote or line end is quoted, its quotes doubled.
std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

Json tallyJson(const StationReport::Tally& tally)
{
    return {{"boards", tally.boards}, {"ok", tally.ok}, {"first_pass_ok", tally.firstPassOk},
            {"first_pass_yield", std::stod(yieldOf(tally))}};
}

} // namespace

bool StationReport::add(const std::string& record)
{
    const Json fields = Json::parse(record, nullptr, false);
    if (!fields.is_object() || !fields.contains("result") || !fields["result"].is_string())
        return false;
    const std::string result = fields["result"];
    const bool ok = result == "ok";
    const bool firstPass = fields.contains("tries") && fields["tries"].is_array() && fields["tries"].size() == 1;
    const auto text = [&](const char* key, const char* missing) {
        return fields.contains(key) && fields[key].is_string() ? fields[key].get<std::string>() : std::string(missing);
    };
    count(FAll, ok, firstPass);
    ++FByResult[result];
    count(FByStation[text("station", fileStation)], ok, firstPass);
    count(FByImage[text("image_sha256", "")], ok, firstPass);
    return true;
}

std::string StationReport::csv() const
{
    std::string out = "group,name,boards,ok,first_pass_ok,first_pass_yield\n";
    const auto row = [&](const std::string& group, const std::string& name, const Tally& tally) {
        out += group + "," + csvField(name) + "," + std::to_string(tally.boards) + "," + std::to_string(tally.ok) + "," +
               std::to_string(tally.firstPassOk) + "," + yieldOf(tally) + "\n";
    };
    row("all", "", FAll);
    for (const auto& [result, boards] : FByResult)
        out += "result," + csvField(result) + "," + std::to_string(boards) + ",,,\n";
    for (const auto& [station, tally] : FByStation)
        row("station", station, tally);
    for (const auto& [image, tally] : FByImage)
        row("image_sha256", image, tally);
    return out;
}

std::string StationReport::json() const
{
    Json out = tallyJson(FAll);
    out["by_result"] = Json::object();
    for (const auto& [result, boards] : FByResult)
        out["by_result"][result] = boards;
    out["by_station"] = Json::object();
    for (const auto& [station, tally] : FByStation)
        out["by_station"][station] = tallyJson(tally);
    out["by_image_sha256"] = Json::object();
    for (const auto& [image, tally] : FByImage)
        out["by_image_sha256"][image] = tallyJson(tally);
    return out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}
