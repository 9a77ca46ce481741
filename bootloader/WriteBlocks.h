#pragma once
#include "DeviceTable.h"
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

// The parts of the blocks that lie in these pages (sorted, apart): a re-flash of what
// changed writes only the pages it erased, and a block may straddle two pages.
std::vector<WriteBlock> blocksWithin(const std::vector<WriteBlock>& blocks, const std::vector<Devices::Page>& pages);

// What a page holds once the image is in it: the image's bytes, the erased byte elsewhere.
std::string pageAsImaged(const Devices::Page& page, const FirmwareImage& image, char erased);

// Blocks that follow each other in flash and in the image, joined: the ranges the
// blocks cover, each one view into the image.
std::vector<WriteBlock> joinedRanges(const std::vector<WriteBlock>& blocks);
