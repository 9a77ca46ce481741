#include "AtomicFile.h"
#include "FolderLock.h"
#include "RetryUntil.h"

#include <windows.h>

#include <chrono>

namespace {

// An exclusive lock file in the folder (the settings file itself is replaced by each
// write, so its own lock would not be shared by the next writer). Released on close.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder)
    {
        const std::wstring name = (folder.empty() ? std::filesystem::path(".") : folder) / L".settings.lock";
        // Holders only keep it for one small read and write; a stuck one must not hang the caller.
        retryUntil(std::chrono::seconds(2), std::chrono::milliseconds(5), [&] {
            FHandle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_HIDDEN, nullptr);
            if (FHandle != INVALID_HANDLE_VALUE)
                return TryOutcome::Done;
            return ::GetLastError() == ERROR_SHARING_VIOLATION ? TryOutcome::Busy : TryOutcome::Failed;
        });
    }
    ~FolderLock()
    {
        if (FHandle != INVALID_HANDLE_VALUE)
            ::CloseHandle(FHandle);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return FHandle != INVALID_HANDLE_VALUE; }

private:
    HANDLE FHandle = INVALID_HANDLE_VALUE;
};

} // namespace

FileContents readWholeFile(const std::filesystem::path& path)
{
    FileContents contents;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD err = ::GetLastError();
        contents.status = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? FileContents::Missing
                                                                                      : FileContents::Unreadable;
        return contents;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
        contents.status = FileContents::NotAFile;
        return contents;
    }
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        contents.status = FileContents::Unreadable;
        return contents;
    }
    LARGE_INTEGER size{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileSizeEx(handle, &size) ||
        static_cast<uint64_t>(size.QuadPart) > largestSettingsFile) {
        ::CloseHandle(handle);
        contents.status = FileContents::NotAFile;
        return contents;
    }
    contents.status = FileContents::Read;
    char chunk[4096];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(handle, chunk, sizeof chunk, &n, nullptr)) {
            contents.status = FileContents::Unreadable;
            break;
        }
        if (n == 0)
            break;
        contents.data.append(chunk, n);
        // It grew while being read.
        if (contents.data.size() > largestSettingsFile) {
            contents.status = FileContents::NotAFile;
            contents.data.clear();
            break;
        }
    }
    ::CloseHandle(handle);
    return contents;
}

std::shared_ptr<void> lockFolder(const std::filesystem::path& folder)
{
    auto lock = std::make_shared<FolderLock>(folder);
    return lock->held() ? lock : nullptr;
}
