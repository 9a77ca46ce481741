#include "MountedFreeSpace.h"

#include <fstream>
#include <sstream>
#include <sys/statvfs.h>

namespace {

// The mount table writes a blank, tab, newline and backslash in a path as \ and three octal digits.
bool isOctal(char c) { return c >= '0' && c <= '7'; }

std::string unescapeMountPath(const std::string& field)
{
    std::string path;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            path += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

} // namespace

int64_t mountedFreeSpace(const std::string& devNode)
{
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string source, target;
        if (!(fields >> source >> target) || unescapeMountPath(source) != devNode)
            continue;
        struct statvfs fs {};
        if (::statvfs(unescapeMountPath(target).c_str(), &fs) != 0)
            return -1;
        return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
    }
    return -1;
}
