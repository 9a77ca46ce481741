#include "SettingsFile.h"

#include "AtomicFile.h"
#include "LocalTime.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <limits>

using nlohmann::json;

namespace {

// "\Software\Prog" and "Software\Prog" name the same key.
std::string keyPath(const std::string& key) { return key.empty() || key[0] != '\\' ? key : key.substr(1); }

bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// The settings in the file text; nothing when it is not a JSON object.
std::optional<json> parseSettings(const std::string& text)
{
    if (isBlank(text))
        return json::object();
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

std::optional<StoredValue> storedValue(const json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_integer()) {
        const auto number = value.get<int64_t>();
        if (number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max())
            return static_cast<int32_t>(number);
    }
    return std::nullopt;
}

std::filesystem::path asidePath(const std::filesystem::path& path)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    const std::tm local = localTime(now);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::filesystem::path aside = path.string() + ".corrupt-" + stamp;
    for (int n = 2; std::filesystem::exists(aside); ++n)
        aside = path.string() + ".corrupt-" + stamp + "-" + std::to_string(n);
    return aside;
}

} // namespace

std::optional<std::string> SettingsFile::problem() const
{
    const FileContents contents = readWholeFile(FPath);
    if (contents.status == FileContents::NotAFile)
        return FPath.string() + " is not a settings file (a link, pipe, device, or larger than 1 MiB): "
                                "defaults are used, and it is set aside at the first save";
    if (contents.status == FileContents::Unreadable)
        return FPath.string() + " cannot be read: defaults are used, and it is not overwritten";
    if (contents.status == FileContents::Read && !parseSettings(contents.data))
        return FPath.string() + " is not valid settings: defaults are used, and it is set aside at the first save";
    return std::nullopt;
}

std::optional<StoredValue> SettingsFile::read(const std::string& key, const std::string& name) const
{
    const FileContents contents = readWholeFile(FPath);
    if (contents.status != FileContents::Read)
        return std::nullopt;
    const auto settings = parseSettings(contents.data);
    if (!settings)
        return std::nullopt;
    const auto found = settings->find(keyPath(key));
    if (found == settings->end() || !found->is_object())
        return std::nullopt;
    const auto value = found->find(name);
    return value == found->end() ? std::nullopt : storedValue(*value);
}

bool SettingsFile::write(const std::string& key, const std::string& name, const StoredValue& value)
{
    if (!FPath.is_absolute())
        return false;
    std::error_code error;
    std::filesystem::create_directories(FPath.parent_path(), error);
    if (error)
        return false;
    return rewriteFile(FPath, [&](const FileContents& contents) -> std::optional<std::string> {
        // A file that cannot be read may still hold the user's settings: leave it alone.
        if (contents.status == FileContents::Unreadable)
            return std::nullopt;
        auto settings = contents.status == FileContents::NotAFile ? std::nullopt : parseSettings(contents.data);
        if (!settings) {
            std::error_code renameError;
            std::filesystem::rename(FPath, asidePath(FPath), renameError);
            if (renameError)
                return std::nullopt;
            settings = json::object();
        }
        json& entry = (*settings)[keyPath(key)];
        if (!entry.is_object())
            entry = json::object();
        std::visit([&](const auto& v) { entry[name] = v; }, value);
        try {
            return settings->dump(2) + "\n";
        } catch (const json::exception&) {
            return std::nullopt; // text that is not UTF-8 cannot be stored as it is
        }
    });
}
