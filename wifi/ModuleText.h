#pragma once
#include <string>

// The text with every white-space character removed, wherever it stands: ASCII
// white space, the no-break space (0xA0 and U+00A0), next line (U+0085) and the
// Unicode space, line and paragraph separators written as UTF-8.
std::string removeWhiteSpace(const std::string& text);

