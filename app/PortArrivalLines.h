#pragma once
#include <string>
#include <vector>

// The Terminal log lines that tell the user about serial ports coming and going.
namespace PortArrivalLines {

std::string arrived(const std::string& comPort);
// The ports listed after an arrival, the new one marked; ends in an empty line.
std::vector<std::string> portList(const std::vector<std::string>& ports, const std::string& comPort);
std::string removed(const std::string& comPort);

} // namespace PortArrivalLines
