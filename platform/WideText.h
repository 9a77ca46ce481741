#pragma once
#include <string>

// UTF-8 to and from the UTF-16 the Windows API takes (Windows only).
std::wstring wideFromUtf8(const std::string& text);
std::string utf8FromWide(const std::wstring& text);
