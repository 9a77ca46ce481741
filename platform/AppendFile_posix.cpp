#include "AppendFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PosixAppendFile : public AppendFile {
public:
    PosixAppendFile(int fd, std::string path) : FFd(fd), FPath(std::move(path)) {}
    ~PosixAppendFile() override { ::close(FFd); }

    std::optional<std::string> append(const std::string& record) override
    {
        // One write: O_APPEND puts all of it at the end, whoever else appends.
        ssize_t written = -1;
        do
            written = ::write(FFd, record.data(), record.size());
        while (written < 0 && errno == EINTR);
        if (written != static_cast<ssize_t>(record.size()))
            return "cannot append to " + FPath + ": " + (written < 0 ? std::strerror(errno) : "the disk is full");
        if (::fdatasync(FFd) != 0)
            return "cannot put " + FPath + " on disk: " + std::strerror(errno);
        return std::nullopt;
    }

private:
    int FFd;
    std::string FPath;
};

bool endsInLineEnd(int fd, off_t size)
{
    char last = '\n';
    return size == 0 || (::pread(fd, &last, 1, size - 1) == 1 && last == '\n');
}

} // namespace

std::unique_ptr<AppendFile> AppendFile::open(const std::string& path, std::string& error)
{
    // Not waiting on a pipe's reader: whatever is not a regular file is refused. Nor
    // written through a symbolic link, which could lead anywhere the user may write.
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno == ELOOP ? path + " is a symbolic link: nothing is written through one"
                               : "cannot write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    auto file = std::make_unique<PosixAppendFile>(fd, path);
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = path + " is not a regular file";
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, O_APPEND);
    if (!endsInLineEnd(fd, info.st_size))
        if (auto failure = file->append("\n")) {
            error = *failure;
            return nullptr;
        }
    return file;
}
