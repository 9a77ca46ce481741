#include "ProgramNames.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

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

std::string currentProgramPath()
{
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string ExeBaseName(const std::string& programPath)
{
    const std::string name = fileName(programPath);
    return endsWithExe(name) ? name.substr(0, name.size() - 4) : name;
}

std::string RunEntryName(const std::string& programPath)
{
    const std::string name = fileName(programPath);
    return name.substr(0, name.find(".exe"));
}

std::filesystem::path configHome()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::filesystem::path(home) / ".config";
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir)
        return std::filesystem::path(user->pw_dir) / ".config";
    return {};
}
