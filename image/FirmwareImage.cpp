#include "FirmwareImage.h"

#include "RegularFile.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint64_t addressLimit = 1ull << 32;
constexpr unsigned wordSize = 4;

std::string hex8(uint64_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

ImageLoad refuse(std::string reason)
{
    ImageLoad load;
    load.error = std::move(reason);
    return load;
}

} // namespace

uint64_t FirmwareImage::size() const
{
    uint64_t total = 0;
    for (const auto& s : segments)
        total += s.bytes.size();
    return total;
}

ImageLoad buildImage(std::vector<ImagePiece> pieces, uint32_t lowestAddress)
{
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const ImagePiece& a, const ImagePiece& b) { return a.address < b.address; });
    ImageLoad load;
    for (auto& piece : pieces) {
        if (piece.bytes.empty())
            continue;
        const uint64_t end = piece.address + piece.bytes.size();
        if (piece.address < lowestAddress)
            return refuse(piece.label + ": data at " + hex8(piece.address) + " is below the start address " +
                          hex8(lowestAddress));
        if (end > addressLimit)
            return refuse(piece.label + ": data at " + hex8(piece.address) + " runs past the 32-bit address space");
        auto& segments = load.image.segments;
        if (!segments.empty() && piece.address <= segments.back().end()) {
            ImageSegment& last = segments.back();
            const size_t offset = static_cast<size_t>(piece.address - last.address);
            const size_t shared = std::min(piece.bytes.size(), last.bytes.size() - offset);
            if (last.bytes.compare(offset, shared, piece.bytes, 0, shared) != 0)
                return refuse(piece.label + ": data at " + hex8(piece.address) +
                              " overlaps earlier data with different bytes");
            last.bytes.append(piece.bytes, shared);
        } else {
            segments.push_back({static_cast<uint32_t>(piece.address), std::move(piece.bytes)});
        }
    }
    if (load.image.segments.empty())
        return refuse("the file holds no data");
    padToUnit(load.image, wordSize);
    load.ok = true;
    return load;
}

bool readFirmwareFile(const std::string& path, std::string& contents, std::string& error)
{
    RegularFileRead read = readRegularFile(path, largestFirmwareFile);
    switch (read.failure) {
    case RegularFileRead::Failure::None: contents = std::move(read.contents); return true;
    case RegularFileRead::Failure::CannotOpen: error = "cannot open " + path + ": " + read.systemText; break;
    case RegularFileRead::Failure::NotRegular: error = path + " is not a file"; break;
    case RegularFileRead::Failure::TooLarge:
        error = path + " is larger than any flash (" + std::to_string(read.size) + " bytes)";
        break;
    case RegularFileRead::Failure::CannotRead: error = "cannot read " + path + ": " + read.systemText; break;
    }
    return false;
}

ImageLoad loadBinFile(const std::string& path, uint32_t address)
{
    ImagePiece piece{address, {}, path};
    std::string error;
    if (!readFirmwareFile(path, piece.bytes, error))
        return refuse(error);
    std::vector<ImagePiece> pieces;
    pieces.push_back(std::move(piece));
    return buildImage(std::move(pieces), address);
}

ImageLoad loadImageFile(const std::string& path, uint32_t lowestAddress,
                        ImageLoad (*parse)(const std::string& contents, uint32_t lowestAddress))
{
    std::string contents;
    std::string error;
    if (!readFirmwareFile(path, contents, error))
        return refuse(error);
    return parse(contents, lowestAddress);
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool paddedToUnit(const FirmwareImage& image, unsigned unit)
{
    return std::all_of(image.segments.begin(), image.segments.end(),
                       [unit](const ImageSegment& s) { return s.address % unit == 0 && s.bytes.size() % unit == 0; });
}

void padToUnit(FirmwareImage& image, unsigned unit)
{
    std::vector<ImageSegment>& segments = image.segments;
    std::vector<ImageSegment> padded;
    for (auto& s : segments) {
        const uint32_t head = s.address % unit;
        s.address -= head;
        s.bytes.insert(0, head, '\xFF');
        s.bytes.append((unit - s.bytes.size() % unit) % unit, '\xFF');
        if (!padded.empty() && padded.back().end() >= s.address) {
            ImageSegment& last = padded.back();
            const size_t overlap = static_cast<size_t>(last.end() - s.address); // only padding, under a unit
            for (size_t i = 0; i < overlap; ++i) {
                char& mine = last.bytes[last.bytes.size() - overlap + i];
                if (mine == '\xFF')
                    mine = s.bytes[i];
            }
            last.bytes.append(s.bytes, overlap);
        } else {
            padded.push_back(std::move(s));
        }
    }
    segments = std::move(padded);
}
