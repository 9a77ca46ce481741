#include "CodePage.h"

#include <cerrno>
#include <iconv.h>

namespace {

std::string convert(const std::string& value, const char* to, const char* from, bool fromUtf8)
{
    if (value.empty())
        return value;
    // One descriptor per call: a descriptor keeps shift state and is not shared between threads.
    const iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return value;
    std::string out;
    char buffer[1024];
    char* in = const_cast<char*>(value.data());
    size_t inLeft = value.size();
    while (inLeft > 0) {
        char* next = buffer;
        size_t room = sizeof buffer;
        const size_t r = ::iconv(cd, &in, &inLeft, &next, &room);
        const int err = errno;
        out.append(buffer, static_cast<size_t>(next - buffer));
        if (r != static_cast<size_t>(-1) || err == E2BIG)
            continue;
        if (err == EILSEQ) {
            // Not representable or not valid input: mark the character and go on after it.
            out += '?';
            size_t skip = 1;
            if (fromUtf8) // the whole UTF-8 sequence stands for one character
                while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80)
                    ++skip;
            in += skip;
            inLeft -= skip;
        } else { // EINVAL: the input ends inside a sequence
            out += '?';
            inLeft = 0;
        }
    }
    ::iconv_close(cd);
    return out;
}

} // namespace

std::string convertWin1250ToUtf8(const std::string& value) { return convert(value, "UTF-8", "WINDOWS-1250", false); }

std::string convertUtf8ToWin1250(const std::string& value) { return convert(value, "WINDOWS-1250", "UTF-8", true); }
