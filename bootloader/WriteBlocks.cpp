#include "WriteBlocks.h"

#include "BootCmd.h"

#include <algorithm>

std::vector<WriteBlock> writeBlocks(const FirmwareImage& image, std::optional<char> erasedByte)
{
    std::vector<WriteBlock> blocks;
    for (const ImageSegment& segment : image.segments)
        for (size_t offset = 0; offset < segment.bytes.size(); offset += LargestWrite) {
            const std::string_view bytes = std::string_view(segment.bytes).substr(offset, LargestWrite);
            if (erasedByte && bytes.find_first_not_of(*erasedByte) == std::string_view::npos)
                continue;
            blocks.push_back({static_cast<uint32_t>(segment.address + offset), bytes});
        }
    return blocks;
}

std::vector<WriteBlock> blocksWithin(const std::vector<WriteBlock>& blocks, const std::vector<Devices::Page>& pages)
{
    std::vector<WriteBlock> kept;
    for (const WriteBlock& block : blocks) {
        const uint64_t blockEnd = block.address + uint64_t{block.bytes.size()};
        for (const Devices::Page& page : pages) {
            const uint64_t from = std::max<uint64_t>(block.address, page.address);
            const uint64_t to = std::min<uint64_t>(blockEnd, uint64_t{page.address} + page.size);
            if (from < to)
                kept.push_back({static_cast<uint32_t>(from), block.bytes.substr(from - block.address, to - from)});
        }
    }
    return kept;
}

std::vector<WriteBlock> joinedRanges(const std::vector<WriteBlock>& blocks)
{
    std::vector<WriteBlock> ranges;
    for (const WriteBlock& block : blocks) {
        if (!ranges.empty()) {
            WriteBlock& last = ranges.back();
            if (last.address + uint64_t{last.bytes.size()} == block.address &&
                last.bytes.data() + last.bytes.size() == block.bytes.data()) {
                last.bytes = std::string_view(last.bytes.data(), last.bytes.size() + block.bytes.size());
                continue;
            }
        }
        ranges.push_back(block);
    }
    return ranges;
}

std::string pageAsImaged(const Devices::Page& page, const FirmwareImage& image, char erased)
{
    std::string bytes(page.size, erased);
    const uint64_t pageEnd = uint64_t{page.address} + page.size;
    for (const ImageSegment& segment : image.segments) {
        const uint64_t from = std::max<uint64_t>(segment.address, page.address);
        const uint64_t to = std::min<uint64_t>(segment.end(), pageEnd);
        if (from < to)
            bytes.replace(from - page.address, to - from, segment.bytes, from - segment.address, to - from);
    }
    return bytes;
}
