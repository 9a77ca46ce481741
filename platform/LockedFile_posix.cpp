#include "LockedFile.h"

#include "RetryUntil.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PosixLockedFile : public LockedFile {
public:
    PosixLockedFile(int fd, std::string path) : FFd(fd), FPath(std::move(path)) {}
    // Closing the descriptor drops the lock.
    ~PosixLockedFile() override { ::close(FFd); }

    std::optional<std::string> read(size_t limit, std::string& error) override
    {
        std::string contents(limit + 1, '\0');
        size_t got = 0;
        while (got < contents.size()) {
            const ssize_t n = ::pread(FFd, contents.data() + got, contents.size() - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = "cannot read " + FPath + ": " + std::strerror(errno);
                return std::nullopt;
            }
            if (n == 0)
                break;
            got += static_cast<size_t>(n);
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
        size_t done = 0;
        while (done < contents.size()) {
            const ssize_t n = ::pwrite(FFd, contents.data() + done, contents.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return "cannot write " + FPath + ": " + std::strerror(errno);
            done += static_cast<size_t>(n);
        }
        if (::ftruncate(FFd, static_cast<off_t>(contents.size())) != 0 || ::fsync(FFd) != 0)
            return "cannot write " + FPath + ": " + std::strerror(errno);
        return std::nullopt;
    }

private:
    int FFd;
    std::string FPath;
};

} // namespace

std::unique_ptr<LockedFile> LockedFile::open(const std::string& path, int waitMs, std::string& error,
                                             const std::function<bool()>& stopAsked)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    auto file = std::make_unique<PosixLockedFile>(fd, path);
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = path + " is not a regular file";
        return nullptr;
    }
    // Tried again and again rather than waited on (F_SETLKW), so the wait has an end.
    int failure = 0;
    const RetryEnd end = retryUntil(
        std::chrono::milliseconds(waitMs), std::chrono::milliseconds(10),
        [&] {
            struct flock whole{};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            if (::fcntl(fd, F_SETLK, &whole) == 0)
                return TryOutcome::Done;
            failure = errno;
            const bool held = failure == EACCES || failure == EAGAIN;
            return held || failure == EINTR ? TryOutcome::Busy : TryOutcome::Failed;
        },
        stopAsked);
    if (end == RetryEnd::Done)
        return file;
    error = lockWaitFailure(end, path, std::strerror(failure));
    return nullptr;
}
