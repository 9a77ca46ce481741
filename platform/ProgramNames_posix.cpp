#include "ProgramNames.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

std::string currentProgramPath()
{
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

namespace {

// $variable when it is an absolute path, else the folder below the user's home.
std::filesystem::path xdgHome(const char* variable, const char* belowHome)
{
    if (const char* xdg = std::getenv(variable); xdg && xdg[0] == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::filesystem::path(home) / belowHome;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir)
        return std::filesystem::path(user->pw_dir) / belowHome;
    return {};
}

} // namespace

std::filesystem::path configHome() { return xdgHome("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path stateHome() { return xdgHome("XDG_STATE_HOME", ".local/state"); }
