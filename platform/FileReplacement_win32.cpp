#include "FileReplacement.h"

#include "SystemErrorText.h"
#include "WideText.h"

#include <windows.h>

#include <random>

namespace FileReplacement {

namespace {

size_t lastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

std::string nameOf(const std::string& path)
{
    const auto slash = lastSeparator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path)
{
    const auto slash = lastSeparator(path);
    if (slash == std::string::npos)
        return ".";
    return slash == 0 || (slash == 2 && path[1] == ':') ? path.substr(0, slash + 1) : path.substr(0, slash);
}

std::string lastErrorText() { return systemErrorText(::GetLastError()); }

// A path that already names something other than a regular file (a link, a device such
// as NUL or COM1, a pipe, a folder) is never replaced by one.
std::optional<std::string> notARegularFile(const std::string& path)
{
    const std::wstring wide = wideFromUtf8(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_FILE_NOT_FOUND)
            return std::nullopt;
        if (err != ERROR_INVALID_NAME && err != ERROR_PATH_NOT_FOUND)
            return "cannot look at " + path + ": " + systemErrorText(err);
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return path + " is a folder";
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path + " is not a regular file (a link, device or pipe): it is not replaced";
    const HANDLE handle = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return attributes == INVALID_FILE_ATTRIBUTES
                   ? std::optional<std::string>("cannot look at " + path + ": " + lastErrorText())
                   : std::nullopt;
    const DWORD type = ::GetFileType(handle);
    ::CloseHandle(handle);
    if (type != FILE_TYPE_DISK)
        return path + " is not a regular file (a link, device or pipe): it is not replaced";
    return std::nullopt;
}

class SystemDurability : public Durability {
public:
    std::optional<std::string> syncFile(OpenFile file) override
    {
        if (!::FlushFileBuffers(file))
            return lastErrorText();
        return std::nullopt;
    }

    // Windows offers a program no sync of a folder's entries: the move is made with
    // write-through instead (MoveFileExW; ReplaceFileW, which carries the old file's
    // security over, has no such flag).
    std::optional<std::string> syncFolder(const std::string&) override { return std::nullopt; }
};

} // namespace

Durability& systemDurability()
{
    static SystemDurability system;
    return system;
}

std::optional<std::string> refusal(const std::string& path)
{
    const std::string folder = folderOf(path);
    const DWORD folderAttributes = ::GetFileAttributesW(wideFromUtf8(folder).c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES || !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return "cannot write into " + folder + ": " + lastErrorText();
    if (const auto refusal = notARegularFile(path))
        return refusal;
    const DWORD attributes = ::GetFileAttributesW(wideFromUtf8(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return "cannot write " + path + ": the file is read-only";
    return std::nullopt;
}

// Modes are POSIX's: access changes nothing here (see Access).
std::optional<std::string> write(const std::string& path, const std::string& contents, Access,
                                 Durability& durability)
{
    if (const auto refusal = notARegularFile(path))
        return refusal;
    // A name of its own beside the file, created here and nowhere else. Others may read
    // it while it is written (a watcher, a virus scanner), never write or remove it.
    std::random_device random;
    std::wstring temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = wideFromUtf8(folderOf(path) + "\\." + nameOf(path) + "." + std::to_string(random()) + ".part");
        handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            return "cannot write into " + folderOf(path) + ": " + lastErrorText();
    }
    if (handle == INVALID_HANDLE_VALUE)
        return "cannot find a free temporary name beside " + path;
    size_t written = 0;
    while (written < contents.size()) {
        DWORD n = 0;
        if (!::WriteFile(handle, contents.data() + written, static_cast<DWORD>(contents.size() - written), &n,
                         nullptr) ||
            n == 0)
            break;
        written += n;
    }
    const auto writeFailure = written == contents.size() ? durability.syncFile(handle)
                                                          : std::optional<std::string>(lastErrorText());
    ::CloseHandle(handle);
    if (writeFailure) {
        ::DeleteFileW(temporary.c_str());
        return "cannot write " + path + ": " + *writeFailure;
    }
    // A file that replaces another keeps its security (the ACLs), attributes and creation
    // time, which ReplaceFileW carries over; a new file gets its folder's, as before.
    const std::wstring target = wideFromUtf8(path);
    bool moved = false;
    DWORD failure = ERROR_FILE_NOT_FOUND;
    if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        moved = ::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                               nullptr);
        failure = moved ? ERROR_SUCCESS : ::GetLastError();
    }
    // Nothing there, or gone meanwhile: a plain move.
    if (!moved && failure == ERROR_FILE_NOT_FOUND) {
        moved = ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        failure = moved ? ERROR_SUCCESS : ::GetLastError();
    }
    if (!moved) {
        ::DeleteFileW(temporary.c_str());
        return "cannot write " + path + ": " + systemErrorText(failure);
    }
    if (const auto syncFailure = durability.syncFolder(folderOf(path)))
        return path + " is written, but its folder cannot be synced: " + *syncFailure;
    return std::nullopt;
}

} // namespace FileReplacement
