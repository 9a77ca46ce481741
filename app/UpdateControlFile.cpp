/*
 * Parses the key=value update control file and compares dotted version numbers. The parser keeps
 * the last value of each key, lower-cases the checksum, and then demands a valid version, a
 * non-empty package and 64 hex digits. compareVersions and the parser share versionParts.
 */
#include "UpdateControlFile.h"

#include "TrimText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <sstream>

namespace {

std::optional<std::array<unsigned long, 4>> versionParts(const std::string& text)
{
    std::array<unsigned long, 4> parts{};
    std::size_t count = 0;
    std::size_t at = 0;
    while (true) {
        const auto dot = std::min(text.find('.', at), text.size());
        unsigned long value = 0;
        const char* begin = text.data() + at;
        const char* end = text.data() + dot;
        const auto [ptr, ec] = std::from_chars(begin, end, value);
        if (begin == end || ec != std::errc() || ptr != end || count == parts.size())
            return std::nullopt;
        parts[count++] = value;
        if (dot == text.size())
            return parts;
        at = dot + 1;
    }
}

bool isSha256(const std::string& text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

} // namespace

std::optional<UpdateControlFile> parseUpdateControlFile(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = trimText(line);
        if (line.empty() || line.front() == '#')
            continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            return std::nullopt;
        // The key and value are trimmed, and only the first '=' splits, so a value may hold '='. A
        // repeated key keeps its last value.
        values[trimText(line.substr(0, equals))] = trimText(line.substr(equals + 1));
    }
    // operator[] turns a missing key into an empty string, which is what makes description
    // optional.
    UpdateControlFile file{values["version"], values["description"], values["package"], values["sha256"]};
    std::transform(file.sha256.begin(), file.sha256.end(), file.sha256.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!versionParts(file.version) || file.package.empty() || !isSha256(file.sha256))
        return std::nullopt;
    return file;
}

std::optional<int> compareVersions(const std::string& a, const std::string& b)
{
    const auto pa = versionParts(a);
    const auto pb = versionParts(b);
    if (!pa || !pb)
        return std::nullopt;
    // std::array compares part by part, so "1.2" and "1.2.0" are equal and "1.10" is newer than
    // "1.9".
    return *pa < *pb ? -1 : (*pa == *pb ? 0 : 1);
}
