#include "ProgramNames.h"

#include <cctype>

namespace {

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

bool endsWithExe(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".exe";
}

} // namespace

std::string exeBaseName(const std::string& programPath)
{
    const std::string name = fileName(programPath);
    return endsWithExe(name) ? name.substr(0, name.size() - 4) : name;
}

std::string runEntryName(const std::string& programPath)
{
    const std::string name = fileName(programPath);
    return name.substr(0, name.find(".exe"));
}
