#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Firmware as it goes to the target: contiguous runs of bytes at their addresses,
// sorted and apart, each starting and ending on a 4-byte boundary (the bootloader
// writes whole words; the 0xFF padding leaves erased flash as it is).
struct ImageSegment {
    uint32_t address = 0;
    std::string bytes;
    uint64_t end() const { return address + static_cast<uint64_t>(bytes.size()); }
};

struct FirmwareImage {
    std::vector<ImageSegment> segments;
    uint64_t size() const;
};

// Widens each segment to whole units (a power of two) with 0xFF and joins segments that
// then touch.
void padToUnit(FirmwareImage& image, unsigned unit);
// Whether every segment already starts and ends on a whole unit.
bool paddedToUnit(const FirmwareImage& image, unsigned unit);

// A loaded file, or the reason it was refused.
struct ImageLoad {
    bool ok = false;
    std::string error;
    FirmwareImage image;
};

// Address-tagged pieces of data in any order to an image: sorted, merged, padded.
// Pieces that overlap must agree; errors name the pieces by their labels.
struct ImagePiece {
    uint64_t address = 0;
    std::string bytes;
    std::string label; // where it came from, for messages ("line 12")
};
ImageLoad buildImage(std::vector<ImagePiece> pieces, uint32_t lowestAddress);

// A raw image file, written whole from address.
ImageLoad loadBinFile(const std::string& path, uint32_t address);

// Far beyond any STM32 flash; stops a wrong file from filling memory.
constexpr uint64_t largestFirmwareFile = 64ull << 20;
// Reads a whole regular file; false with a reason when it cannot be read, is no regular
// file (a pipe is never waited on) or is too large.
bool readFirmwareFile(const std::string& path, std::string& contents, std::string& error);
// Reads a whole file and hands its contents to parse, or refuses it as readFirmwareFile does.
ImageLoad loadImageFile(const std::string& path, uint32_t lowestAddress,
                        ImageLoad (*parse)(const std::string& contents, uint32_t lowestAddress));

// The value of a hexadecimal digit of a text image format, or -1.
int hexDigitValue(char c);
