#pragma once
#include <string>

// A Linux path as Windows programs under Wine see it (drive Z: is the root).
inline std::string windowsPath(const std::string& path)
{
    std::string windows = "Z:" + path;
    for (char& c : windows)
        if (c == '/')
            c = '\\';
    return windows;
}
