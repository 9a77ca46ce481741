#include "SplitText.h"

void splitText(const std::string& text, const std::string& separator, std::vector<std::string>& list)
{
    list.clear();
    size_t start = 0;
    for (size_t found; !separator.empty() && (found = text.find(separator, start)) != std::string::npos;
         start = found + separator.size())
        list.push_back(text.substr(start, found - start));
    list.push_back(text.substr(start));
}
