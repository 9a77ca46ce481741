#include "DeviceIdentity.h"

#include <cctype>

std::string deviceIdentity(const std::string& name)
{
    // \\.\COM12 and \\?\COM12 name the device COM12 opens; names are not case-sensitive.
    std::string plain = name;
    if (plain.size() > 4 && plain.compare(0, 2, "\\\\") == 0 && (plain[2] == '.' || plain[2] == '?') && plain[3] == '\\')
        plain.erase(0, 4);
    for (char& c : plain)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return "name " + plain;
}
