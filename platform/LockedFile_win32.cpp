#include "LockedFile.h"

#include "RetryUntil.h"
#include "SystemErrorText.h"
#include "WideText.h"

#include <windows.h>

#include <chrono>

namespace {

std::string lastErrorText() { return systemErrorText(::GetLastError()); }

class WindowsLockedFile : public LockedFile {
public:
    WindowsLockedFile(HANDLE handle, std::string path) : FHandle(handle), FPath(std::move(path)) {}
    // Closing the handle drops the lock.
    ~WindowsLockedFile() override { ::CloseHandle(FHandle); }

    std::optional<std::string> read(size_t limit, std::string& error) override
    {
        std::string contents(limit + 1, '\0');
        OVERLAPPED from{};
        DWORD got = 0;
        if (!::ReadFile(FHandle, contents.data(), static_cast<DWORD>(contents.size()), &got, &from) &&
            ::GetLastError() != ERROR_HANDLE_EOF) {
            error = "cannot read " + FPath + ": " + lastErrorText();
            return std::nullopt;
        }
        if (got > limit) {
            error = FPath + " is larger than " + std::to_string(limit) + " bytes";
            return std::nullopt;
        }
        contents.resize(got);
        return contents;
    }

    std::optional<std::string> rewrite(const std::string& contents) override
    {
        // Written over the old contents before the cut, so no moment leaves the file empty.
        OVERLAPPED from{};
        DWORD written = 0;
        if (!::WriteFile(FHandle, contents.data(), static_cast<DWORD>(contents.size()), &written, &from) ||
            written != contents.size())
            return "cannot write " + FPath + ": " + lastErrorText();
        LARGE_INTEGER size{};
        size.QuadPart = static_cast<LONGLONG>(contents.size());
        if (!::SetFilePointerEx(FHandle, size, nullptr, FILE_BEGIN) || !::SetEndOfFile(FHandle) ||
            !::FlushFileBuffers(FHandle))
            return "cannot write " + FPath + ": " + lastErrorText();
        return std::nullopt;
    }

private:
    HANDLE FHandle;
    std::string FPath;
};

} // namespace

std::unique_ptr<LockedFile> LockedFile::open(const std::string& path, int waitMs, std::string& error,
                                             const std::function<bool()>& stopAsked)
{
    const HANDLE handle = ::CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = "cannot open " + path + ": " + lastErrorText();
        return nullptr;
    }
    auto file = std::make_unique<WindowsLockedFile>(handle, path);
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        error = path + " is not a regular file";
        return nullptr;
    }
    // Tried again and again rather than waited on, so the wait has an end.
    DWORD code = 0;
    const RetryEnd end = retryUntil(
        std::chrono::milliseconds(waitMs), std::chrono::milliseconds(10),
        [&] {
            OVERLAPPED whole{};
            if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                             &whole))
                return TryOutcome::Done;
            code = ::GetLastError();
            return code == ERROR_LOCK_VIOLATION ? TryOutcome::Busy : TryOutcome::Failed;
        },
        stopAsked);
    if (end == RetryEnd::Done)
        return file;
    error = lockWaitFailure(end, path, systemErrorText(code));
    return nullptr;
}
