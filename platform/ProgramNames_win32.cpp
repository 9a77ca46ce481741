#include "ProgramNames.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdlib>
#include <vector>

std::string currentProgramPath()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size())
            return std::filesystem::path(std::wstring(path.data(), length)).string();
        path.resize(path.size() * 2);
    }
}

// The user's roaming application data folder ("C:\Users\ann\AppData\Roaming"): %APPDATA%
// as the session sets it (a test may point it elsewhere, as XDG_CONFIG_HOME on Linux),
// else the folder Windows knows.
std::filesystem::path configHome()
{
    if (const wchar_t* appData = ::_wgetenv(L"APPDATA")) {
        const std::filesystem::path fromEnvironment(appData);
        if (fromEnvironment.is_absolute())
            return fromEnvironment;
    }
    wchar_t* folder = nullptr;
    std::filesystem::path result;
    if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder) == S_OK)
        result = folder;
    ::CoTaskMemFree(folder);
    return result;
}

std::filesystem::path stateHome() { return configHome(); }
