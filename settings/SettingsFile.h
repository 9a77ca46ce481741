#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

// The two kinds a stored value has: text, or a 32-bit integer (how Booleans are kept).
using StoredValue = std::variant<std::string, int32_t>;

// A program's per-user settings: keys (paths such as "\Software\Prog\Form1") that hold
// named values, kept in one JSON file. Every read looks at the file as it is now, and
// every write replaces it atomically, so several stores of one program (or two running
// copies) see each other's values.
class SettingsFile {
public:
    explicit SettingsFile(std::filesystem::path path) : FPath(std::move(path)) {}
    const std::filesystem::path& path() const { return FPath; }

    // The value, or nothing when the file, the key or the value is absent, the file cannot
    // be read as settings, or the value is of neither kind.
    std::optional<StoredValue> read(const std::string& key, const std::string& name) const;
    // Writes one value, making the folder, file and key as needed; false when it could not.
    // A file that is not valid settings is renamed aside (".corrupt-<time>"), never overwritten.
    bool write(const std::string& key, const std::string& name, const StoredValue& value);
    // What is wrong with the file for a user to hear once, or nothing.
    std::optional<std::string> problem() const;

private:
    std::filesystem::path FPath;
};
