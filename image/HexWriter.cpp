#include "HexWriter.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace HexFile {

namespace {

constexpr size_t recordBytes = 16;

std::string record(uint16_t offset, uint8_t type, const std::string& data)
{
    std::string line = ":";
    char piece[3];
    uint8_t sum = 0;
    auto put = [&](uint8_t byte) {
        std::snprintf(piece, sizeof piece, "%02X", byte);
        line += piece;
        sum = static_cast<uint8_t>(sum + byte);
    };
    put(static_cast<uint8_t>(data.size()));
    put(static_cast<uint8_t>(offset >> 8));
    put(static_cast<uint8_t>(offset & 0xFF));
    put(type);
    for (const char c : data)
        put(static_cast<uint8_t>(c));
    put(static_cast<uint8_t>(-sum));
    return line + "\r\n";
}

} // namespace

std::string formatHexText(uint32_t address, const std::string& bytes)
{
    std::string text;
    std::optional<uint16_t> upper;
    for (size_t done = 0; done < bytes.size();) {
        const uint64_t at = uint64_t{address} + done;
        const auto high = static_cast<uint16_t>(at >> 16);
        if (upper != high) {
            text += record(0, 0x04, {static_cast<char>(high >> 8), static_cast<char>(high & 0xFF)});
            upper = high;
        }
        // Records keep to 16-byte lines, so none crosses a 64 KiB segment.
        const size_t count = std::min<size_t>(recordBytes - at % recordBytes, bytes.size() - done);
        text += record(static_cast<uint16_t>(at & 0xFFFF), 0x00, bytes.substr(done, count));
        done += count;
    }
    return text + record(0, 0x01, {});
}

} // namespace HexFile
