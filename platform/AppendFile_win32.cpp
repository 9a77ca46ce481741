#include "AppendFile.h"

#include "SystemErrorText.h"
#include "WideText.h"

#include <windows.h>

namespace {

std::string lastErrorText() { return systemErrorText(::GetLastError()); }

class WindowsAppendFile : public AppendFile {
public:
    WindowsAppendFile(HANDLE handle, std::string path) : FHandle(handle), FPath(std::move(path)) {}
    ~WindowsAppendFile() override { ::CloseHandle(FHandle); }

    std::optional<std::string> append(const std::string& record) override
    {
        // Opened for appending only: each write goes whole to the end, whoever else appends.
        DWORD written = 0;
        if (!::WriteFile(FHandle, record.data(), static_cast<DWORD>(record.size()), &written, nullptr) ||
            written != record.size())
            return "cannot append to " + FPath + ": " + lastErrorText();
        if (!::FlushFileBuffers(FHandle))
            return "cannot put " + FPath + " on disk: " + lastErrorText();
        return std::nullopt;
    }

private:
    HANDLE FHandle;
    std::string FPath;
};

bool endsInLineEnd(const std::string& path)
{
    const HANDLE reader = ::CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (reader == INVALID_HANDLE_VALUE)
        return true;
    LARGE_INTEGER size{};
    char last = '\n';
    DWORD got = 0;
    LARGE_INTEGER end{};
    end.QuadPart = -1;
    const bool empty = !::GetFileSizeEx(reader, &size) || size.QuadPart == 0;
    if (!empty && ::SetFilePointerEx(reader, end, nullptr, FILE_END))
        ::ReadFile(reader, &last, 1, &got, nullptr);
    ::CloseHandle(reader);
    return empty || last == '\n';
}

} // namespace

std::unique_ptr<AppendFile> AppendFile::open(const std::string& path, std::string& error)
{
    // The link itself is opened, not what it leads to: nothing is written through one.
    const HANDLE handle = ::CreateFileW(wideFromUtf8(path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = "cannot write " + path + ": " + lastErrorText();
        return nullptr;
    }
    auto file = std::make_unique<WindowsAppendFile>(handle, path);
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        error = path + " is a symbolic link: nothing is written through one";
        return nullptr;
    }
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        error = path + " is not a regular file";
        return nullptr;
    }
    if (!endsInLineEnd(path))
        if (auto failure = file->append("\n")) {
            error = *failure;
            return nullptr;
        }
    return file;
}
