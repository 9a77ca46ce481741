#include "OptionValues.h"

#include "Ipv4Text.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

std::optional<std::vector<uint32_t>> numberList(const std::string& text)
{
    std::set<uint32_t> numbers;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        const size_t dash = item.find('-');
        const std::string first = item.substr(0, dash);
        const std::string last = dash == std::string::npos ? first : item.substr(dash + 1);
        auto valid = [](const std::string& t) {
            return !t.empty() && t.size() <= 5 && t.find_first_not_of("0123456789") == std::string::npos &&
                   std::stoul(t) <= 0xFFFF;
        };
        if (!valid(first) || !valid(last) || std::stoul(first) > std::stoul(last))
            return std::nullopt;
        for (uint32_t n = static_cast<uint32_t>(std::stoul(first)); n <= std::stoul(last); ++n)
            numbers.insert(n);
        start = comma + 1;
    }
    return std::vector<uint32_t>(numbers.begin(), numbers.end());
}

bool isDecimal(const std::string& text, long low, long high)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long value = std::stol(text);
    return value >= low && value <= high;
}

std::optional<uint32_t> number32(const std::string& text)
{
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || digits.size() > 10 ||
        digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long long value = std::stoull(digits, nullptr, hex ? 16 : 10);
    if (value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<TargetLink> moduleLink(const std::string& text)
{
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || !parseIpv4(text.substr(0, colon)) || !isDecimal(text.substr(colon + 1), 1, 65535))
        return std::nullopt;
    return TargetLink{false, "", text.substr(0, colon), text.substr(colon + 1)};
}

bool readTargets(const std::string& path, std::vector<TargetLink>& targets, std::string& error)
{
    // A bench's list is a small regular file: a pipe, a device or a huge file is refused.
    constexpr std::uintmax_t largestList = 1 << 20;
    constexpr size_t mostTargets = 1024;
    std::error_code failure;
    if (!std::filesystem::is_regular_file(path, failure) || std::filesystem::file_size(path, failure) > largestList) {
        error = "--targets: " + path + " is not a list of targets (a regular file of at most 1 MiB)";
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        error = "--targets: cannot read " + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        // Counted as targets are added: comments and blank lines after the last are no target.
        if (targets.size() >= mostTargets) {
            error = "--targets: more than " + std::to_string(mostTargets) + " targets";
            return false;
        }
        const std::string text = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
        targets.push_back(moduleLink(text).value_or(TargetLink{true, text, "", ""}));
    }
    return true;
}
