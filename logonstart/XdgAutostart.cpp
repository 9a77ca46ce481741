#include "XdgAutostart.h"

#include "AtomicFile.h"

namespace XdgAutostart {

namespace {

// Every string value of a desktop entry unescapes "\\" to one backslash.
std::string stringValue(const std::string& text)
{
    std::string value;
    for (char c : text)
        value += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return value;
}

} // namespace

std::filesystem::path entryPath(const std::filesystem::path& configHome, const std::string& name)
{
    return configHome / "autostart" / (name + ".desktop");
}

bool exists(const std::filesystem::path& configHome, const std::string& name)
{
    std::error_code error;
    return std::filesystem::exists(entryPath(configHome, name), error);
}

bool write(const std::filesystem::path& configHome, const std::string& name, const std::string& program)
{
    if (name.empty() || program.empty() || (name + program).find_first_of("\r\n") != std::string::npos)
        return false;
    std::error_code error;
    std::filesystem::create_directories(configHome / "autostart", error);
    if (error)
        return false;
    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=" + stringValue(name) + "\n"
                              "Exec=" + stringValue(execArgument(program)) + "\n";
    return writeFileAtomically(entryPath(configHome, name), entry);
}

bool remove(const std::filesystem::path& configHome, const std::string& name)
{
    std::error_code error;
    std::filesystem::remove(entryPath(configHome, name), error);
    return !error;
}

std::string execArgument(const std::string& program)
{
    std::string argument;
    bool quote = false;
    for (char c : program) {
        if (c == '%') {
            argument += "%%"; // field codes start with %
            continue;
        }
        if (std::string(" \t\"'\\><~|&;$*?#()`").find(c) != std::string::npos)
            quote = true;
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            argument += '\\';
        argument += c;
    }
    return quote ? "\"" + argument + "\"" : argument;
}

} // namespace XdgAutostart
