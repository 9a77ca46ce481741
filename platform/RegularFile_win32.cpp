#include "RegularFile.h"

#include "SystemErrorText.h"
#include "WideText.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// A missing file reads as on every other system, which the programs' users and scripts already know.
std::string openFailureText(DWORD code)
{
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME)
        return std::strerror(ENOENT);
    return systemErrorText(code);
}

} // namespace

RegularFileRead readRegularFile(const std::string& path, uint64_t limit)
{
    using Failure = RegularFileRead::Failure;
    const HANDLE handle =
        ::CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return RegularFile::failed(Failure::CannotOpen, openFailureText(::GetLastError()));
    LARGE_INTEGER size{};
    const RegularFileRead read =
        ::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileSizeEx(handle, &size)
            ? RegularFile::failed(Failure::NotRegular)
            : RegularFile::readToEnd(static_cast<uint64_t>(size.QuadPart), limit,
                                     [handle](char* into, size_t most, std::string& systemText) -> std::optional<size_t> {
                                         DWORD n = 0;
                                         if (::ReadFile(handle, into, static_cast<DWORD>(std::min<size_t>(most, 1u << 30)),
                                                        &n, nullptr))
                                             return n;
                                         systemText = systemErrorText(::GetLastError());
                                         return std::nullopt;
                                     });
    ::CloseHandle(handle);
    return read;
}
