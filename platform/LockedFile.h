#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

// A small existing file held under an exclusive lock that other processes honour, also on
// another computer through a network folder: a POSIX record lock (fcntl; NFS and SMB carry
// it, where flock may stay local), LockFileEx on Windows. The lock is held from open until
// the object ends. POSIX record locks belong to the process, so its threads are kept apart
// otherwise, and a process opens one file only once at a time (closing any descriptor of
// the file would drop the process's lock).
class LockedFile {
public:
    virtual ~LockedFile() = default;
    // Opens path for reading and writing (never waiting on a pipe: only a regular file is
    // taken) and waits up to waitMs for its lock, less when stopAsked says so; nothing, with
    // error, when the file cannot be opened or stays locked.
    static std::unique_ptr<LockedFile> open(const std::string& path, int waitMs, std::string& error,
                                            const std::function<bool()>& stopAsked = {});
    // The whole file, at most limit bytes; nothing, with error, when it cannot be read or is larger.
    virtual std::optional<std::string> read(size_t limit, std::string& error) = 0;
    // New contents in place (the lock stays on this very file): written from the start,
    // cut to their size, put on disk. The reason when it failed.
    virtual std::optional<std::string> rewrite(const std::string& contents) = 0;
};
