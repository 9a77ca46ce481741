#pragma once
#include <functional>
#include <string>

// Shortens a path to at most maxWidth (as measured by width) the way file dialogs do:
// leading folders give way one at a time to ".../", then the root goes; the last part
// is never cut. Stops as soon as the text fits or nothing more can go.
std::string minimizeName(const std::string& path, int maxWidth, const std::function<int(const std::string&)>& width);

// The folder part of a path, with its closing "/" ("/home/u/fw/App.hex" gives "/home/u/fw/").
std::string extractFilePath(const std::string& path);
// The part after the last "/".
std::string extractFileName(const std::string& path);
