#include "RegularFile.h"

#include "SystemErrorText.h"
#include "WideText.h"

#include <windows.h>

#include <algorithm>

namespace {

RegularFileRead failed(RegularFileRead::Failure failure, std::string systemText = {})
{
    RegularFileRead read;
    read.failure = failure;
    read.systemText = std::move(systemText);
    return read;
}

} // namespace

RegularFileRead readRegularFile(const std::string& path, uint64_t limit)
{
    using Failure = RegularFileRead::Failure;
    const HANDLE handle =
        ::CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return failed(Failure::CannotOpen, systemErrorText(::GetLastError()));
    RegularFileRead read;
    LARGE_INTEGER size{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileSizeEx(handle, &size)) {
        read.failure = Failure::NotRegular;
    } else if (static_cast<uint64_t>(size.QuadPart) > limit) {
        read.failure = Failure::TooLarge;
        read.size = static_cast<uint64_t>(size.QuadPart);
    } else {
        // Read to the end, not to the size seen: a file that grows meanwhile is still bounded.
        std::string contents(static_cast<size_t>(size.QuadPart) + 1, '\0');
        size_t got = 0;
        while (read.ok() && got <= limit) {
            if (got == contents.size())
                contents.resize(static_cast<size_t>(std::min<uint64_t>(limit + 1, uint64_t{contents.size()} * 2)));
            DWORD n = 0;
            const DWORD want = static_cast<DWORD>(std::min<size_t>(contents.size() - got, 1u << 30));
            if (!::ReadFile(handle, contents.data() + got, want, &n, nullptr))
                read = failed(Failure::CannotRead, systemErrorText(::GetLastError()));
            if (n == 0)
                break;
            got += n;
        }
        contents.resize(got);
        read.size = got;
        if (read.ok() && got > limit)
            read.failure = Failure::TooLarge;
        else if (read.ok())
            read.contents = std::move(contents);
    }
    ::CloseHandle(handle);
    return read;
}
