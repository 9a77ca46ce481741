#include "IniFile.h"

#include "AtomicFile.h"
#include "DecimalText.h"
#include "TrimText.h"

#include <optional>
#include <sstream>
#include <vector>

namespace {

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "[Form1]" gives Form1; nothing for a line that is not a section header.
std::optional<std::string> sectionOf(const std::string& line)
{
    const std::string t = trimText(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']')
        return std::nullopt;
    return trimText(t.substr(1, t.size() - 2));
}

// The key of a "key=value" line, else empty.
std::string keyOf(const std::string& line)
{
    const auto equals = line.find('=');
    return equals == std::string::npos ? std::string() : trimText(line.substr(0, equals));
}

} // namespace

int32_t IniFile::readInteger(const std::string& section, const std::string& key, int32_t def) const
{
    const FileContents contents = readWholeFile(FPath);
    if (contents.status != FileContents::Read)
        return def;
    bool inSection = false;
    for (const auto& line : linesOf(contents.data)) {
        if (const auto name = sectionOf(line)) {
            inSection = *name == section;
        } else if (inSection && keyOf(line) == key) {
            return parseInt32(trimText(line.substr(line.find('=') + 1))).value_or(def);
        }
    }
    return def;
}

bool IniFile::writeInteger(const std::string& section, const std::string& key, int32_t value)
{
    if (!FPath.is_absolute())
        return false;
    std::error_code error;
    std::filesystem::create_directories(FPath.parent_path(), error);
    if (error)
        return false;
    const std::string entry = key + "=" + std::to_string(value);
    return rewriteFile(FPath, [&](const FileContents& contents) -> std::optional<std::string> {
        if (contents.status == FileContents::Unreadable)
            return std::nullopt;
        std::vector<std::string> lines = linesOf(contents.data);
        std::optional<size_t> sectionEnd; // where a new key of the section goes
        bool inSection = false;
        bool replaced = false;
        for (size_t i = 0; i < lines.size() && !replaced; ++i) {
            if (const auto name = sectionOf(lines[i])) {
                inSection = *name == section;
                if (inSection)
                    sectionEnd = i + 1;
            } else if (inSection && keyOf(lines[i]) == key) {
                lines[i] = entry;
                replaced = true;
            } else if (inSection && !trimText(lines[i]).empty()) {
                sectionEnd = i + 1;
            }
        }
        if (!replaced && sectionEnd) {
            lines.insert(lines.begin() + static_cast<long>(*sectionEnd), entry);
        } else if (!replaced) {
            lines.push_back("[" + section + "]");
            lines.push_back(entry);
        }
        std::string text;
        for (const auto& line : lines)
            text += line + "\n";
        return text;
    });
}
