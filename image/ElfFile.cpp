#include "ElfFile.h"

#include <algorithm>

namespace ElfFile {

namespace {

ImageLoad refused(std::string reason)
{
    ImageLoad load;
    load.error = std::move(reason);
    return load;
}

// The fields of the 32-bit little-endian format this reader takes.
constexpr size_t headerSize = 52;
constexpr size_t programHeaderSize = 32;
constexpr size_t sectionHeaderSize = 40;
constexpr uint16_t executableType = 2;
constexpr uint16_t armMachine = 40;
constexpr uint32_t loadSegment = 1;
// A program header count that does not fit the header is kept in section 0's info field.
constexpr uint16_t countInSectionZero = 0xFFFF;

uint32_t read32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
    return value;
}

uint16_t read16(const std::string& bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// Whether [offset, offset + size) lies inside the file.
bool within(const std::string& bytes, uint64_t offset, uint64_t size)
{
    return offset <= bytes.size() && size <= bytes.size() - offset;
}

struct LoadSegment {
    size_t index;
    uint64_t address;
    uint64_t size;
};

} // namespace

ImageLoad parseElfBytes(const std::string& bytes, uint32_t lowestAddress)
{
    if (bytes.size() < 16 || bytes.compare(0, 4, "\x7F" "ELF") != 0)
        return refused("not an ELF file");
    if (bytes[4] != 1)
        return refused(bytes[4] == 2 ? "a 64-bit ELF file: STM32 programs are 32-bit" : "an ELF file of unknown class");
    if (bytes[5] != 1)
        return refused("a big-endian ELF file: STM32 programs are little-endian");
    if (bytes.size() < headerSize)
        return refused("the ELF header cannot be read: the file is truncated");
    const uint16_t machine = read16(bytes, 18);
    if (machine != armMachine)
        return refused("an ELF file for machine " + std::to_string(machine) + ", not ARM");
    if (read16(bytes, 16) != executableType)
        return refused("an ELF file that is not an executable (an object file or a library?)");
    const uint32_t tableOffset = read32(bytes, 28);
    const uint16_t entrySize = read16(bytes, 42);
    uint64_t count = read16(bytes, 44);
    if (count == countInSectionZero) {
        const uint32_t sectionTable = read32(bytes, 32);
        if (sectionTable == 0 || !within(bytes, sectionTable, sectionHeaderSize))
            return refused("the program headers cannot be read (truncated?): section 0 is missing");
        count = read32(bytes, sectionTable + 28);
    }
    if (count > 0 && entrySize < programHeaderSize)
        return refused("the program headers cannot be read: entries of " + std::to_string(entrySize) + " bytes");
    if (!within(bytes, tableOffset, count * entrySize))
        return refused("the program headers cannot be read (truncated?): they run past the end of the file");
    std::vector<ImagePiece> pieces;
    std::vector<LoadSegment> segments;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = tableOffset + i * entrySize;
        const uint32_t type = read32(bytes, at);
        const uint32_t offset = read32(bytes, at + 4);
        const uint64_t address = read32(bytes, at + 12); // physical: where the bytes are loaded
        const uint64_t fileSize = read32(bytes, at + 16);
        const uint64_t memorySize = read32(bytes, at + 20);
        // .bss and other segments without file bytes put nothing into flash.
        if (type != loadSegment || fileSize == 0)
            continue;
        const std::string label = "segment " + std::to_string(i);
        // A segment never takes less memory than its file bytes: the header is damaged.
        if (memorySize < fileSize)
            return refused(label + " has " + std::to_string(fileSize) + " file bytes but only " +
                           std::to_string(memorySize) + " in memory: the file is damaged");
        if (!within(bytes, offset, fileSize))
            return refused(label + " runs past the end of the file (truncated?)");
        if (address + fileSize > (uint64_t{1} << 32))
            return refused(label + " runs past the 32-bit address space");
        for (const LoadSegment& other : segments)
            if (address < other.address + other.size && other.address < address + fileSize)
                return refused(label + " overlaps segment " + std::to_string(other.index));
        segments.push_back({i, address, fileSize});
        pieces.push_back({address, bytes.substr(offset, fileSize), label});
    }
    if (pieces.empty())
        return refused("the ELF file has no loadable bytes");
    return buildImage(std::move(pieces), lowestAddress);
}

ImageLoad loadElfFile(const std::string& path, uint32_t lowestAddress)
{
    return loadImageFile(path, lowestAddress, parseElfBytes);
}

} // namespace ElfFile
