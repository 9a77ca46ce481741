#include "PortArrivalLines.h"

namespace PortArrivalLines {

namespace {
const std::string separator = "-------------------";

std::string trimBlanks(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}
} // namespace

std::string arrived(const std::string& comPort) { return "New Serial Port connected to PC: " + comPort; }

std::vector<std::string> portList(const std::vector<std::string>& ports, const std::string& comPort)
{
    if (ports.empty())
        return {"No available COM Ports", separator};
    std::vector<std::string> lines = {"Available COM Ports", separator};
    for (const auto& port : ports)
        lines.push_back(trimBlanks(port) + (port == comPort ? " - New!" : ""));
    lines.push_back(separator);
    lines.push_back("");
    return lines;
}

std::string removed(const std::string& comPort) { return "Serial Port " + comPort + " removed from PC!"; }

} // namespace PortArrivalLines
