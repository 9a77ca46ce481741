#pragma once
#include <string>

// The code-page rule of the UDP component: bytes between Windows-1250 and UTF-8.
// A byte or character the other side cannot hold becomes '?', and the rest of the
// text is still converted.
std::string convertWin1250ToUtf8(const std::string& value);
std::string convertUtf8ToWin1250(const std::string& value);
