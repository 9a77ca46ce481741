#include "LogonStart.h"
#include "WideText.h"

#include <windows.h>

namespace LogonStart {

namespace {

const wchar_t* const runKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class RunKey {
public:
    explicit RunKey(REGSAM access)
    {
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, runKey, 0, nullptr, 0, access, nullptr, &FKey, nullptr) !=
            ERROR_SUCCESS)
            FKey = nullptr;
    }
    ~RunKey()
    {
        if (FKey)
            ::RegCloseKey(FKey);
    }
    RunKey(const RunKey&) = delete;
    RunKey& operator=(const RunKey&) = delete;
    HKEY handle() const { return FKey; }

private:
    HKEY FKey = nullptr;
};

} // namespace

bool exists(const std::filesystem::path&, const std::string& name)
{
    RunKey key(KEY_QUERY_VALUE);
    return key.handle() &&
           ::RegQueryValueExW(key.handle(), wideFromUtf8(name).c_str(), nullptr, nullptr, nullptr, nullptr) ==
               ERROR_SUCCESS;
}

bool write(const std::filesystem::path&, const std::string& name, const std::string& program)
{
    RunKey key(KEY_SET_VALUE);
    if (!key.handle())
        return false;
    // Quoted: the shell splits an unquoted path with spaces ("C:\Program Files\...") at the first one.
    const std::wstring command = L"\"" + wideFromUtf8(program) + L"\"";
    return ::RegSetValueExW(key.handle(), wideFromUtf8(name).c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(command.c_str()),
                            static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool remove(const std::filesystem::path& configHome, const std::string& name)
{
    RunKey key(KEY_SET_VALUE);
    if (key.handle())
        ::RegDeleteValueW(key.handle(), wideFromUtf8(name).c_str());
    return !exists(configHome, name);
}

} // namespace LogonStart
