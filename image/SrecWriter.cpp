#include "SrecWriter.h"

#include <algorithm>
#include <cstdio>

namespace SrecFile {

namespace {

constexpr size_t recordBytes = 16;

// A record of type with an address of addressBytes bytes, then data.
std::string record(int type, uint32_t address, int addressBytes, const std::string& data)
{
    std::string line = "S" + std::to_string(type);
    char piece[3];
    unsigned sum = 0;
    auto put = [&](uint8_t byte) {
        std::snprintf(piece, sizeof piece, "%02X", byte);
        line += piece;
        sum += byte;
    };
    put(static_cast<uint8_t>(addressBytes + data.size() + 1));
    for (int shift = 8 * (addressBytes - 1); shift >= 0; shift -= 8)
        put(static_cast<uint8_t>(address >> shift));
    for (const char c : data)
        put(static_cast<uint8_t>(c));
    put(static_cast<uint8_t>(~sum));
    return line + "\r\n";
}

} // namespace

std::string formatSrecText(uint32_t address, const std::string& bytes)
{
    std::string text = record(0, 0, 2, "");
    uint32_t records = 0;
    for (size_t done = 0; done < bytes.size(); ++records) {
        const uint64_t at = uint64_t{address} + done;
        const size_t count = std::min<size_t>(recordBytes - at % recordBytes, bytes.size() - done);
        text += record(3, static_cast<uint32_t>(at), 4, bytes.substr(done, count));
        done += count;
    }
    // S5 counts up to 0xFFFF records, S6 up to 0xFFFFFF; more than any flash holds goes uncounted.
    if (records <= 0xFFFF)
        text += record(5, records, 2, "");
    else if (records <= 0xFFFFFF)
        text += record(6, records, 3, "");
    return text + record(7, address, 4, "");
}

} // namespace SrecFile
