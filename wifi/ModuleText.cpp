#include "ModuleText.h"

#include <array>
#include <string_view>

namespace {

// UTF-8 forms of the wide white-space characters.
constexpr std::array<std::string_view, 19> wideSpaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

bool isNarrowSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0xA0;
}

} // namespace

std::string removeWhiteSpace(const std::string& text)
{
    std::string out;
    const std::string_view view(text);
    for (size_t i = 0; i < view.size();) {
        bool wide = false;
        for (const auto space : wideSpaces)
            if (view.substr(i, space.size()) == space) {
                i += space.size();
                wide = true;
                break;
            }
        if (wide)
            continue;
        if (!isNarrowSpace(static_cast<unsigned char>(view[i])))
            out += view[i];
        ++i;
    }
    return out;
}
