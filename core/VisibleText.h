#pragma once
#include <string>

// Text from the network made safe to show: control characters (escape sequences
// included), DEL and bytes that are not UTF-8 become visible "\xHH"; valid UTF-8
// letters stay as they are, and so does everything else that can be shown (a backslash too).
std::string visibleText(const std::string& text);
