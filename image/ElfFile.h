#pragma once
#include "FirmwareImage.h"

#include <cstdint>
#include <string>

// 32-bit little-endian ARM executables, as embedded toolchains link them: the bytes
// of each loadable segment at its load (physical) address, which is where
// initialised data lives in flash, not where it runs.
namespace ElfFile {

// The image of an ELF file's contents, or why it is refused. The entry point is not
// kept: GO takes the address of a vector table, not of the reset handler.
ImageLoad parseElfBytes(const std::string& bytes, uint32_t lowestAddress);

ImageLoad loadElfFile(const std::string& path, uint32_t lowestAddress);

} // namespace ElfFile
