#pragma once
#include "FirmwareImage.h"

#include <cstdint>
#include <string>

// Motorola S-record files: S0 header, S1/S2/S3 data with 16-, 24- and 32-bit
// addresses, S5/S6 record counts, S7/S8/S9 start address and end.
namespace SrecFile {

// The data of a whole file at its addresses, or why the file is refused (naming the line).
ImageLoad parseSrecText(const std::string& text, uint32_t lowestAddress);

ImageLoad loadSrecFile(const std::string& path, uint32_t lowestAddress);

} // namespace SrecFile
