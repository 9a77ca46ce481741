#include "HexFile.h"

#include <cstdio>

namespace HexFile {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

HexRecord refused(int code, std::string reason)
{
    HexRecord r;
    r.code = code;
    r.reason = std::move(reason);
    return r;
}

// Number of data bytes each address record must carry.
int addressRecordLength(unsigned type)
{
    switch (type) {
    case 0x01: return 0; // end of file
    case 0x02: return 2; // extended segment address
    case 0x03: return 4; // start segment address
    case 0x04: return 2; // extended linear address
    case 0x05: return 4; // start linear address
    default: return -1;
    }
}

std::string typeText(unsigned type)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", type);
    return text;
}

} // namespace

HexRecord parseHexLine(const std::string& line)
{
    if (line.empty())
        return refused(-4, "empty line");
    if (line[0] != ':')
        return refused(-1, "does not start with ':'");
    size_t pos = 1;
    bool badDigit = false;
    auto byteAt = [&](size_t at) -> int {
        if (at + 2 > line.size())
            return -1;
        const int high = hexDigitValue(line[at]);
        const int low = hexDigitValue(line[at + 1]);
        if (high < 0 || low < 0) {
            badDigit = true;
            return -1;
        }
        return high << 4 | low;
    };
    auto next = [&]() -> int {
        const int b = byteAt(pos);
        pos += 2;
        return b;
    };
    auto broken = [&] { return refused(-4, badDigit ? "bad hex digit" : "line too short"); };

    const int count = next();
    const int addressHigh = next();
    const int addressLow = next();
    const int type = next();
    if (count < 0 || addressHigh < 0 || addressLow < 0 || type < 0)
        return broken();
    HexRecord record;
    record.type = static_cast<unsigned>(type);
    record.address = static_cast<uint16_t>(addressHigh << 8 | addressLow);
    if (record.type > 0x05)
        return refused(-2, "unknown record type " + typeText(record.type));
    unsigned sum = static_cast<unsigned>(count + addressHigh + addressLow + type);
    for (int i = 0; i < count; ++i) {
        const int b = next();
        if (b < 0)
            return broken();
        record.data += static_cast<char>(b);
        sum += static_cast<unsigned>(b);
    }
    const int checksum = next();
    if (checksum < 0)
        return broken();
    for (size_t i = pos; i < line.size(); ++i)
        if (!isBlank(line[i]))
            return refused(-4, "unexpected characters after the checksum");
    if (((sum + static_cast<unsigned>(checksum)) & 0xFF) != 0)
        return refused(-3, "checksum wrong");
    const int needed = addressRecordLength(record.type);
    if (needed >= 0 && count != needed)
        return refused(-4, "record type " + typeText(record.type) + " needs " + std::to_string(needed) +
                               " data bytes, not " + std::to_string(count));
    record.code = record.type == 0x01 ? 1 : 0;
    return record;
}

ImageLoad parseHexText(const std::string& text, uint32_t lowestAddress)
{
    std::vector<ImagePiece> pieces;
    uint64_t base = 0;
    bool ended = false;
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // CR LF counts as one line end.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        ++lineNumber;
        const std::string label = "line " + std::to_string(lineNumber);
        if (line.find_first_not_of(" \t\v\f") == std::string::npos)
            continue;
        line.erase(0, line.find_first_not_of(" \t\v\f"));
        if (ended) {
            // Only blank lines may follow the end: joined files would be flashed in part,
            // and anything else (NUL padding, a cut-off copy) is a damaged file.
            ImageLoad refusedLoad;
            refusedLoad.error = label + (line[0] == ':' ? ": a record after the end-of-file record"
                                                        : ": text after the end-of-file record");
            return refusedLoad;
        }
        const HexRecord record = parseHexLine(line);
        if (record.code < 0) {
            ImageLoad refusedLoad;
            refusedLoad.error = label + ": " + record.reason;
            return refusedLoad;
        }
        const auto& d = record.data;
        auto word16 = [&] { return static_cast<uint64_t>(static_cast<unsigned char>(d[0]) << 8 |
                                                         static_cast<unsigned char>(d[1])); };
        switch (record.type) {
        case 0x00: pieces.push_back({base + record.address, d, label}); break;
        case 0x01: ended = true; break;
        case 0x02: base = word16() << 4; break;
        case 0x04: base = word16() << 16; break;
        default: break; // start addresses do not place data
        }
    }
    if (!ended) {
        ImageLoad refusedLoad;
        refusedLoad.error = "no end-of-file record";
        return refusedLoad;
    }
    return buildImage(std::move(pieces), lowestAddress);
}

ImageLoad loadHexFile(const std::string& path, uint32_t lowestAddress)
{
    return loadImageFile(path, lowestAddress, parseHexText);
}

} // namespace HexFile
