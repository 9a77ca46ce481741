#include "VersionText.h"

#include <array>
#include <charconv>

std::string getVersionText() { return versionText(APP_VERSION); }

std::string versionText(const std::string& version)
{
    std::array<unsigned long, 4> parts{};
    size_t start = 0;
    for (size_t i = 0; i < parts.size() && start <= version.size(); ++i) {
        size_t stop = version.find('.', start);
        if (stop == std::string::npos)
            stop = version.size();
        const auto [end, ec] = std::from_chars(version.data() + start, version.data() + stop, parts[i]);
        if (ec != std::errc() || end != version.data() + stop)
            return {};
        start = stop + 1;
    }
    if (start <= version.size()) // a fifth part
        return {};
    return "ver: " + std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[3]);
}
