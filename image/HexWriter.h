#pragma once
#include <cstdint>
#include <string>

namespace HexFile {

// bytes from address as Intel HEX text: 16 data bytes a record, an extended linear
// address record wherever the upper 16 address bits change, the end-of-file record.
std::string formatHexText(uint32_t address, const std::string& bytes);

} // namespace HexFile
