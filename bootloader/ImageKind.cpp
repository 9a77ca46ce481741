#include "ImageKind.h"

#include "ElfFile.h"
#include "HexFile.h"
#include "SrecFile.h"

#include <algorithm>
#include <cctype>
#include <fstream>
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
    std::ifstream in(path, std::ios::binary);
    char head[4] = {};
    in.read(head, sizeof head);
    const auto got = in.gcount();
    if (got == 4 && std::string(head, 4) == "\x7F" "ELF")
        return ImageKind::Elf;
    if (got >= 2 && head[0] == 'S' && head[1] >= '0' && head[1] <= '9')
        return ImageKind::Srec;
    if (got >= 1 && head[0] == ':')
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
