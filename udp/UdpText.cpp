/*
 * Maps line-end settings to the characters they stand for, case-insensitively for the names, and
 * builds the hex text shown for a received packet.
 */
#include "UdpText.h"

#include <algorithm>
#include <cctype>

namespace {

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace

std::string txLineEnd(const std::string& setting)
{
    const std::string name = upper(setting);
    if (name == "CRLF")
        return "\r\n";
    if (name == "CR")
        return "\r";
    // A value that is not a name is returned unchanged, letter case included; "crlf" maps to CR
    // LF, "lf" stays "lf".
    return setting;
}

std::string rxLineEnd(const std::string& setting)
{
    // LF is a name only on the receive side.
    if (upper(setting) == "LF")
        return "\n";
    return txLineEnd(setting);
}

std::string packetHexText(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "HEX(" + std::to_string(bytes.size()) + ") ";
    for (const unsigned char b : bytes) {
        // High nibble first, so byte 0x0D gives "0D".
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text + "\r\n";
}
