#include "ImageKind.h"

#include "ElfFile.h"
#include "FirmwareImage.h"
#include "HexFile.h"
#include "RegularFile.h"
#include "SrecFile.h"

#include <algorithm>
#include <cctype>
#include <map>

std::optional<ImageKind> imageKindOfName(const std::string& path)
{
    static const std::map<std::string, ImageKind> extensions = {
        {".hex", ImageKind::Hex},  {".bin", ImageKind::Bin},  {".elf", ImageKind::Elf},  {".axf", ImageKind::Elf},
        {".out", ImageKind::Elf},  {".srec", ImageKind::Srec}, {".s19", ImageKind::Srec}, {".s28", ImageKind::Srec},
        {".s37", ImageKind::Srec}, {".mot", ImageKind::Srec},
    };
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return std::nullopt;
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const auto found = extensions.find(extension);
    return found == extensions.end() ? std::nullopt : std::optional(found->second);
}

std::optional<ImageKind> imageKindOfContents(const std::string& path)
{
    // A pipe or device is not waited on: its kind is left to the loader, which refuses it.
    const RegularFileRead read = readRegularFile(path, largestFirmwareFile);
    const std::string& head = read.contents;
    if (head.rfind("\x7F" "ELF", 0) == 0)
        return ImageKind::Elf;
    if (head.size() >= 2 && head[0] == 'S' && head[1] >= '0' && head[1] <= '9')
        return ImageKind::Srec;
    if (!head.empty() && head[0] == ':')
        return ImageKind::Hex;
    return std::nullopt;
}

ImageKind imageKindOf(const std::string& path)
{
    if (const auto byName = imageKindOfName(path))
        return *byName;
    return imageKindOfContents(path).value_or(ImageKind::Hex);
}

ImageLoad loadImage(ImageKind kind, const std::string& path, uint32_t address)
{
    switch (kind) {
    case ImageKind::Bin: return loadBinFile(path, address);
    case ImageKind::Elf: return ElfFile::loadElfFile(path, address);
    case ImageKind::Srec: return SrecFile::loadSrecFile(path, address);
    case ImageKind::Hex: break;
    }
    return HexFile::loadHexFile(path, address);
}
