#pragma once
#include <string>
#include <vector>

// The pieces of text between the separators, in order; empty pieces stay, so
// n separators give n + 1 pieces (an empty text gives one empty piece).
void splitText(const std::string& text, const std::string& separator, std::vector<std::string>& list);
