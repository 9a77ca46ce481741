#pragma once
#include <cstdint>
#include <string>

namespace SrecFile {

// bytes from address as S-record text: an S0 header, S3 records of 16 data bytes, an
// S5 or S6 record count, and an S7 record naming address.
std::string formatSrecText(uint32_t address, const std::string& bytes);

} // namespace SrecFile
