#pragma once
#include <string>

// The code-page rule of the UDP component: bytes between Windows-1250 and UTF-8.
// A byte or character the other side cannot hold becomes '?', and the rest of the
// text is still converted.
std::string ConvertWin1250toUTF8(const std::string& value);
std::string ConvertUTF8toWin1250(const std::string& value);
