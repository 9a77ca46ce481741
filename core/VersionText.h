#pragma once
#include <string>

// "ver: a.b.d" of the program's four-part version a.b.c.d, set once in the top CMakeLists.txt;
// the third number is not shown (1.0.0.10 gives "ver: 1.0.10").
std::string getVersionText();

// The same for a version text "a.b.c.d"; parts left out count as 0. Empty when the text is
// empty or not dot-separated decimal numbers, as for a program without a version.
std::string versionText(const std::string& version);
