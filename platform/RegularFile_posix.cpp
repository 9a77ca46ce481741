#include "RegularFile.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    if (path.find('\0') != std::string::npos)
        return failed(Failure::CannotOpen, std::strerror(ENOENT));
    // O_NONBLOCK: opening a FIFO returns at once; it is then refused as no regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed(Failure::CannotOpen, std::strerror(errno));
    struct stat info{};
    RegularFileRead read;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        read.failure = Failure::NotRegular;
    } else if (static_cast<uint64_t>(info.st_size) > limit) {
        read.failure = Failure::TooLarge;
        read.size = static_cast<uint64_t>(info.st_size);
    } else {
        // Read to the end, not to the size seen: a file that grows meanwhile is still bounded.
        std::string contents(static_cast<size_t>(info.st_size) + 1, '\0');
        size_t got = 0;
        while (read.ok() && got <= limit) {
            if (got == contents.size())
                contents.resize(static_cast<size_t>(std::min<uint64_t>(limit + 1, uint64_t{contents.size()} * 2)));
            const ssize_t n = ::read(fd, contents.data() + got, contents.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                read = failed(Failure::CannotRead, std::strerror(errno));
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        contents.resize(got);
        read.size = got;
        if (read.ok() && got > limit)
            read.failure = Failure::TooLarge;
        else if (read.ok())
            read.contents = std::move(contents);
    }
    ::close(fd);
    return read;
}
