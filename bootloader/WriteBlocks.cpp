#include "WriteBlocks.h"

namespace {
constexpr size_t blockSize = 256;
}

std::vector<WriteBlock> writeBlocks(const FirmwareImage& image, std::optional<char> erasedByte)
{
    std::vector<WriteBlock> blocks;
    for (const ImageSegment& segment : image.segments)
        for (size_t offset = 0; offset < segment.bytes.size(); offset += blockSize) {
            const std::string_view bytes = std::string_view(segment.bytes).substr(offset, blockSize);
            if (erasedByte && bytes.find_first_not_of(*erasedByte) == std::string_view::npos)
                continue;
            blocks.push_back({static_cast<uint32_t>(segment.address + offset), bytes});
        }
    return blocks;
}
