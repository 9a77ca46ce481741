#include "LogonStart.h"
#include "XdgAutostart.h"

namespace LogonStart {

bool exists(const std::filesystem::path& configHome, const std::string& name)
{
    return XdgAutostart::exists(configHome, name);
}

bool write(const std::filesystem::path& configHome, const std::string& name, const std::string& program)
{
    return XdgAutostart::write(configHome, name, program);
}

bool remove(const std::filesystem::path& configHome, const std::string& name)
{
    return XdgAutostart::remove(configHome, name);
}

} // namespace LogonStart
