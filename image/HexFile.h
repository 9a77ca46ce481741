#pragma once
#include "FirmwareImage.h"

#include <cstdint>
#include <string>

// Intel HEX records and files.
namespace HexFile {

// Line codes: 1 end-of-file record, 0 any other good record, -1 no ':' at the start,
// -2 unknown record type, -3 checksum wrong, -4 not hex digits or too short.
struct HexRecord {
    int code = 0;
    std::string reason; // why the line was refused
    unsigned type = 0;
    uint16_t address = 0;
    std::string data; // the record's data bytes
};

HexRecord parseHexLine(const std::string& line);

// The data of a whole file at its absolute addresses, or why the file is refused.
ImageLoad parseHexText(const std::string& text, uint32_t lowestAddress);

ImageLoad loadHexFile(const std::string& path, uint32_t lowestAddress);

} // namespace HexFile
