#include "ReadBackFile.h"

#include "FileReplacement.h"
#include "HexWriter.h"
#include "ImageKind.h"
#include "SrecWriter.h"

namespace ReadBackFile {

namespace {

std::string formatted(const std::string& path, uint32_t address, const std::string& data)
{
    const auto kind = imageKindOfName(path);
    if (kind == ImageKind::Hex)
        return HexFile::formatHexText(address, data);
    if (kind == ImageKind::Srec)
        return SrecFile::formatSrecText(address, data);
    return data;
}

} // namespace

std::optional<std::string> checkWritable(const std::string& path)
{
    if (const auto refusal = FileReplacement::refusal(path))
        return refusal;
    if (imageKindOfName(path) == ImageKind::Elf)
        return path + ": memory is not read into ELF files; name the file .bin, .hex or .srec";
    return std::nullopt;
}

std::optional<std::string> save(const std::string& path, uint32_t address, const std::string& data)
{
    return FileReplacement::write(path, formatted(path, address, data));
}

} // namespace ReadBackFile
