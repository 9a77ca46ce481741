#include "SrecFile.h"

#include <optional>

namespace SrecFile {

namespace {

// Bytes of the address field of each record type; -1 for the reserved S4.
int addressBytes(int type)
{
    static const int bytes[10] = {2, 2, 3, 4, -1, 2, 3, 4, 3, 2};
    return bytes[type];
}

struct Record {
    int type = 0;
    uint32_t address = 0;
    std::string data;
};

// One line from its 'S' on; nothing with reason set when it is not a good record.
std::optional<Record> parseRecord(const std::string& line, std::string& reason)
{
    if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9') {
        reason = "not an S-record (S0 to S9)";
        return std::nullopt;
    }
    Record record;
    record.type = line[1] - '0';
    if (addressBytes(record.type) < 0) {
        reason = "record type S4 is reserved";
        return std::nullopt;
    }
    size_t end = line.size();
    while (end > 2 && (line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    std::string bytes;
    for (size_t at = 2; at < end; at += 2) {
        const int high = hexDigitValue(line[at]);
        const int low = at + 1 < end ? hexDigitValue(line[at + 1]) : -1;
        if (high < 0 || low < 0) {
            reason = at + 1 < end ? "bad hex digit" : "odd number of hex digits";
            return std::nullopt;
        }
        bytes += static_cast<char>(high << 4 | low);
    }
    const size_t addressLength = static_cast<size_t>(addressBytes(record.type));
    if (bytes.empty() || static_cast<unsigned char>(bytes[0]) != bytes.size() - 1) {
        reason = bytes.empty() ? "line too short" : "the count byte does not match the record's length";
        return std::nullopt;
    }
    if (bytes.size() < 1 + addressLength + 1) {
        reason = "line too short for its address";
        return std::nullopt;
    }
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        sum += static_cast<unsigned char>(bytes[i]);
    if (static_cast<unsigned char>(~sum & 0xFF) != static_cast<unsigned char>(bytes.back())) {
        reason = "checksum wrong";
        return std::nullopt;
    }
    for (size_t i = 0; i < addressLength; ++i)
        record.address = record.address << 8 | static_cast<unsigned char>(bytes[1 + i]);
    record.data = bytes.substr(1 + addressLength, bytes.size() - 2 - addressLength);
    const bool dataAllowed = record.type <= 3;
    if (!dataAllowed && !record.data.empty()) {
        reason = "record type S" + std::to_string(record.type) + " carries no data";
        return std::nullopt;
    }
    return record;
}

ImageLoad refusedAt(const std::string& label, const std::string& reason)
{
    ImageLoad load;
    load.error = label + ": " + reason;
    return load;
}

} // namespace

ImageLoad parseSrecText(const std::string& text, uint32_t lowestAddress)
{
    std::vector<ImagePiece> pieces;
    bool ended = false;
    uint32_t dataRecords = 0;
    size_t lineNumber = 0;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find_first_of("\r\n", from);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(from, end - from);
        from = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        const std::string label = "line " + std::to_string(++lineNumber);
        line.erase(0, line.find_first_not_of(" \t\v\f"));
        if (line.empty())
            continue;
        // Joined files would be flashed in part.
        if (ended)
            return refusedAt(label, "a record after the termination record");
        std::string reason;
        const auto record = parseRecord(line, reason);
        if (!record)
            return refusedAt(label, reason);
        switch (record->type) {
        case 1:
        case 2:
        case 3:
            ++dataRecords;
            pieces.push_back({record->address, record->data, label});
            break;
        case 5:
        case 6:
            if (record->address != dataRecords)
                return refusedAt(label, "the count record says " + std::to_string(record->address) +
                                            " data records, the file has " + std::to_string(dataRecords));
            break;
        case 7:
        case 8:
        case 9:
            ended = true; // its start address is the reset handler's; GO takes a vector table
            break;
        default:
            break; // the S0 header names the file; it places nothing
        }
    }
    if (!ended) {
        ImageLoad load;
        load.error = "no termination record (S7, S8 or S9): the file may be cut short";
        return load;
    }
    return buildImage(std::move(pieces), lowestAddress);
}

ImageLoad loadSrecFile(const std::string& path, uint32_t lowestAddress)
{
    return loadImageFile(path, lowestAddress, parseSrecText);
}

} // namespace SrecFile
