#include "DeviceIdentity.h"

#include <sys/stat.h>

std::string deviceIdentity(const std::string& name)
{
    struct stat info{};
    // A NUL would cut the name short and look at another device than the one named.
    if (name.find('\0') != std::string::npos || ::stat(name.c_str(), &info) != 0)
        return "name " + name;
    if (S_ISCHR(info.st_mode))
        return "character device " + std::to_string(info.st_rdev);
    if (S_ISBLK(info.st_mode))
        return "block device " + std::to_string(info.st_rdev);
    return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}
