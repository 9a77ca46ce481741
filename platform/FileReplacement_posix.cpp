#include "FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace FileReplacement {

namespace {

std::string nameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A path that already names something other than a regular file (a link, a device, a
// pipe, a folder) is never replaced by one. existing: the file that stands there, if any.
std::optional<std::string> notARegularFile(const std::string& path, std::optional<struct stat>* existing = nullptr)
{
    struct stat info{};
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? std::nullopt : std::optional<std::string>("cannot look at " + path + ": " + std::strerror(errno));
    if (S_ISDIR(info.st_mode))
        return path + " is a folder";
    if (!S_ISREG(info.st_mode))
        return path + " is not a regular file (a link, device or pipe): it is not replaced";
    if (existing)
        *existing = info;
    return std::nullopt;
}

// Only root may give a file away: then the group alone is kept where the user is in it,
// else the file stays the user's, as a new one would be.
void takeOwner(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) == 0 || errno != EPERM)
        return;
    const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    (void)groupOnly;
}

bool writeAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

class SystemDurability : public Durability {
public:
    std::optional<std::string> syncFile(OpenFile file) override
    {
        if (::fsync(file) != 0)
            return std::strerror(errno);
        return std::nullopt;
    }

    // The rename itself is only durable once the folder's entry is on disk.
    std::optional<std::string> syncFolder(const std::string& folder) override
    {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return std::strerror(errno);
        // EINVAL: a file system that keeps nothing back for a folder to sync.
        const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
        const std::string reason = std::strerror(errno);
        ::close(fd);
        return synced ? std::nullopt : std::optional<std::string>(reason);
    }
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
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "cannot write into " + folder + ": " + std::strerror(errno);
    if (const auto refusal = notARegularFile(path))
        return refusal;
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
        return "cannot write " + path + ": " + std::strerror(errno);
    return std::nullopt;
}

std::optional<std::string> write(const std::string& path, const std::string& contents, Access access,
                                 Durability& durability)
{
    std::optional<struct stat> existing;
    if (const auto refusal = notARegularFile(path, &existing))
        return refusal;
    const std::string folder = folderOf(path);
    const bool keepsOldAccess = access == Access::AsBefore && existing.has_value();
    // A name of its own beside the file, created here and nowhere else: an existing
    // file or a planted link is never written through. A file that replaces another is
    // private until it takes the old one's owner and permissions; a new one takes the
    // umask, unless it is to be its owner's alone.
    std::random_device random;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + "/." + nameOf(path) + "." + std::to_string(random()) + ".part";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    access == Access::OwnerOnly || keepsOldAccess ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return "cannot write into " + folder + ": " + std::strerror(errno);
    }
    if (fd < 0)
        return "cannot find a free temporary name beside " + path;
    std::optional<std::string> failure;
    // Owner first: changing it clears the set-id bits the mode then puts back.
    if (keepsOldAccess)
        takeOwner(fd, *existing);
    std::optional<mode_t> mode; // nothing: what the umask left of 0666
    if (keepsOldAccess)
        mode = existing->st_mode & 07777;
    else if (access == Access::OwnerOnly)
        mode = 0600; // whatever the umask
    if (mode && ::fchmod(fd, *mode) != 0)
        failure = "cannot keep the permissions of " + path + ": " + std::strerror(errno);
    if (!failure && !writeAll(fd, contents))
        failure = "cannot write " + path + ": " + std::strerror(errno);
    if (!failure)
        if (const auto reason = durability.syncFile(fd))
            failure = "cannot write " + path + ": " + *reason;
    if (::close(fd) != 0 && !failure)
        failure = "cannot write " + path + ": " + std::strerror(errno);
    if (!failure && std::rename(temporary.c_str(), path.c_str()) != 0)
        failure = "cannot write " + path + ": " + std::strerror(errno);
    if (failure) {
        ::unlink(temporary.c_str());
        return failure;
    }
    if (const auto reason = durability.syncFolder(folder))
        return path + " is written, but its folder cannot be synced: " + *reason;
    return std::nullopt;
}

} // namespace FileReplacement
