#include "ReadBackFile.h"

#include "HexWriter.h"
#include "ImageKind.h"
#include "SrecWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace ReadBackFile {

namespace {

std::string formatted(const std::string& path, uint32_t address, const std::string& data)
{
    const auto kind = imageKindOfName(path);
    if (kind == ImageKind::Hex)
        return HexFile::FormatHexText(address, data);
    if (kind == ImageKind::Srec)
        return SrecFile::FormatSrecText(address, data);
    return data;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::optional<std::string> checkWritable(const std::string& path)
{
    const std::string folder = folderOf(path);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "cannot write into " + folder + ": " + std::strerror(errno);
    if (std::filesystem::is_directory(path))
        return path + " is a folder";
    if (imageKindOfName(path) == ImageKind::Elf)
        return path + ": memory is not read into ELF files; name the file .bin, .hex or .srec";
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
        return "cannot write " + path + ": " + std::strerror(errno);
    return std::nullopt;
}

std::optional<std::string> save(const std::string& path, uint32_t address, const std::string& data)
{
    const std::string contents = formatted(path, address, data);
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return "cannot write " + temporary;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        std::remove(temporary.c_str());
        return "cannot write " + path + ": " + reason;
    }
    return std::nullopt;
}

} // namespace ReadBackFile
