#include "AtomicFile.h"
#include "FolderLock.h"
#include "RetryUntil.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// An exclusive flock on the folder (the file itself is replaced by each write, so its own
// lock would not be shared by the next writer). Released when the fd closes.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder)
        : FFd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (FFd < 0)
            return;
        // Holders only keep it for one small read and write; a stuck one must not hang the caller.
        FHeld = retryUntil(std::chrono::seconds(2), std::chrono::milliseconds(5), [this] {
                    if (::flock(FFd, LOCK_EX | LOCK_NB) == 0)
                        return TryOutcome::Done;
                    return errno == EWOULDBLOCK || errno == EINTR ? TryOutcome::Busy : TryOutcome::Failed;
                }) == RetryEnd::Done;
    }
    ~FolderLock()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return FHeld; }

private:
    int FFd;
    bool FHeld = false;
};

} // namespace

FileContents readWholeFile(const std::filesystem::path& path)
{
    FileContents contents;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        contents.status = errno == ENOENT ? FileContents::Missing
                          : errno == ELOOP ? FileContents::NotAFile
                                           : FileContents::Unreadable;
        return contents;
    }
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) > largestSettingsFile) {
        ::close(fd);
        contents.status = FileContents::NotAFile;
        return contents;
    }
    contents.status = FileContents::Read;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            contents.status = FileContents::Unreadable;
        if (n <= 0)
            break;
        contents.data.append(chunk, static_cast<size_t>(n));
        // It grew while being read.
        if (contents.data.size() > largestSettingsFile) {
            contents.status = FileContents::NotAFile;
            contents.data.clear();
            break;
        }
    }
    ::close(fd);
    return contents;
}

std::shared_ptr<void> lockFolder(const std::filesystem::path& folder)
{
    auto lock = std::make_shared<FolderLock>(folder);
    return lock->held() ? lock : nullptr;
}
