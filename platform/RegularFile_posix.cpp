#include "RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFileRead readRegularFile(const std::string& path, uint64_t limit)
{
    using Failure = RegularFileRead::Failure;
    if (path.find('\0') != std::string::npos)
        return RegularFile::failed(Failure::CannotOpen, std::strerror(ENOENT));
    // O_NONBLOCK: opening a FIFO returns at once; it is then refused as no regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return RegularFile::failed(Failure::CannotOpen, std::strerror(errno));
    struct stat info{};
    const RegularFileRead read =
        ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
            ? RegularFile::failed(Failure::NotRegular)
            : RegularFile::readToEnd(static_cast<uint64_t>(info.st_size), limit,
                                     [fd](char* into, size_t most, std::string& systemText) -> std::optional<size_t> {
                                         for (;;) {
                                             const ssize_t n = ::read(fd, into, most);
                                             if (n >= 0)
                                                 return static_cast<size_t>(n);
                                             if (errno != EINTR) {
                                                 systemText = std::strerror(errno);
                                                 return std::nullopt;
                                             }
                                         }
                                     });
    ::close(fd);
    return read;
}
