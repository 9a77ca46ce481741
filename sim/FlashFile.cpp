#include "FlashFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>

std::optional<std::string> loadFlash(const std::string& path, Memory& memory)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "--load: cannot open " + path;
    const std::string image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return "--load: cannot read " + path;
    auto& flash = memory.flash();
    if (image.size() > flash.size())
        return "--load: " + path + " holds " + std::to_string(image.size()) + " bytes, more than the " +
               std::to_string(flash.size()) + " bytes of flash";
    std::copy(image.begin(), image.end(), flash.begin());
    return std::nullopt;
}

std::optional<std::string> dumpFlash(const std::string& path, const Memory& memory)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto& flash = memory.flash();
    out.write(reinterpret_cast<const char*>(flash.data()), static_cast<std::streamsize>(flash.size()));
    out.close();
    if (!out)
        return "--dump: cannot write " + path;
    return std::nullopt;
}
