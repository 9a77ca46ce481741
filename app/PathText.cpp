#include "PathText.h"

#include <vector>

std::string extractFilePath(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string extractFileName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string minimizeName(const std::string& path, int maxWidth, const std::function<int(const std::string&)>& width)
{
    if (width(path) <= maxWidth)
        return path;
    const std::string root = path.starts_with('/') ? "/" : "";
    const std::string last = extractFileName(path);
    std::vector<std::string> folders;
    for (std::size_t at = root.size(); at < path.size() - last.size();) {
        const auto slash = path.find('/', at);
        folders.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    if (folders.empty())
        return last; // only the root can go
    // Folders still shown after ".../"; the first ones go first.
    for (std::size_t gone = 1; gone <= folders.size(); ++gone) {
        std::string text = root + ".../";
        for (std::size_t i = gone; i < folders.size(); ++i)
            text += folders[i] + "/";
        text += last;
        if (width(text) <= maxWidth || (gone == folders.size() && root.empty()))
            return text;
    }
    return ".../" + last;
}
