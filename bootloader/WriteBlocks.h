#pragma once
#include "FirmwareImage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One WRITE MEMORY: at most 256 bytes that never cross the end of their segment.
struct WriteBlock {
    uint32_t address = 0;
    std::string bytes;
};

// The blocks that write the image. With erasedByte, blocks of that byte alone are left
// out: their pages have just been erased and already read so.
std::vector<WriteBlock> writeBlocks(const FirmwareImage& image, std::optional<char> erasedByte);
