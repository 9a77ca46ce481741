#pragma once
#include <string>

// The text without blanks and control characters at either end.
std::string trimText(const std::string& text);
