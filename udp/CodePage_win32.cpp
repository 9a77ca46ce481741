#include "CodePage.h"

#include <windows.h>

namespace {

constexpr UINT windows1250 = 1250;

// Text in one code page to another through UTF-16; what the target cannot hold becomes '?'.
std::string convert(const std::string& value, UINT from, UINT to)
{
    if (value.empty())
        return value;
    const int wideLength = ::MultiByteToWideChar(from, 0, value.data(), static_cast<int>(value.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(from, 0, value.data(), static_cast<int>(value.size()), wide.data(), wideLength);
    // Invalid input became U+FFFD, which no single-byte page holds: it becomes '?' too.
    if (to == CP_UTF8) {
        for (wchar_t& c : wide)
            if (c == 0xFFFD)
                c = L'?';
    }
    const DWORD flags = to == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* unknown = to == CP_UTF8 ? nullptr : "?";
    const int length = ::WideCharToMultiByte(to, flags, wide.data(), wideLength, nullptr, 0, unknown, nullptr);
    std::string out(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(to, flags, wide.data(), wideLength, out.data(), length, unknown, nullptr);
    return out;
}

} // namespace

std::string convertWin1250ToUtf8(const std::string& value) { return convert(value, windows1250, CP_UTF8); }

std::string convertUtf8ToWin1250(const std::string& value) { return convert(value, CP_UTF8, windows1250); }
