#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

// Integers by section and key in an INI text file, for window placement kept beside the program's settings.
class IniFile {
public:
    explicit IniFile(std::filesystem::path path) : FPath(std::move(path)) {}
    const std::filesystem::path& path() const { return FPath; }

    // def when the file, section or key is absent or the value is not a decimal integer.
    int32_t readInteger(const std::string& section, const std::string& key, int32_t def) const;
    // Sets one key, keeping every other line of the file; false when it could not be written.
    bool writeInteger(const std::string& section, const std::string& key, int32_t value);

private:
    std::filesystem::path FPath;
};
