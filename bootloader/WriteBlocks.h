#pragma once
#include "FirmwareImage.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// One WRITE MEMORY: at most 256 bytes that never cross the end of their segment. The
// bytes are the image's own: the image must outlive its blocks.
struct WriteBlock {
    uint32_t address = 0;
    std::string_view bytes;
};

// The blocks that write the image (no copy of its bytes: targets flashed together share
// one image). With erasedByte, blocks of that byte alone are left out: their pages have
// just been erased and already read so.
std::vector<WriteBlock> writeBlocks(const FirmwareImage& image, std::optional<char> erasedByte);
