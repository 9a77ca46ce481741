#include "NetworkPortName.h"

#include <algorithm>

namespace {

// Reads text into name; false when it is no network port name, with fault set when it
// has a server's scheme but a malformed host or port.
bool readNetworkPortName(const std::string& text, NetworkPortName& name, std::string& fault)
{
    const auto schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos)
        return false;
    const std::string scheme = text.substr(0, schemeEnd);
    if (scheme == "rfc2217")
        name.protocol = NetworkPortName::Protocol::Rfc2217;
    else if (scheme == "tcp" || scheme == "socket")
        name.protocol = NetworkPortName::Protocol::RawTcp;
    else
        return false;
    const std::string rest = text.substr(schemeEnd + 3);
    // [v6 address]:port, or host:port
    const bool bracketed = !rest.empty() && rest[0] == '[';
    const auto close = bracketed ? rest.find(']') : std::string::npos;
    if (bracketed && close == std::string::npos) {
        fault = "the IPv6 address has no closing ']'";
        return false;
    }
    if (bracketed && (close + 1 >= rest.size() || rest[close + 1] != ':')) {
        fault = "no :PORT after the bracketed address (HOST:PORT)";
        return false;
    }
    const auto colon = bracketed ? close + 1 : rest.rfind(':');
    if (colon == std::string::npos || colon + 1 >= rest.size()) {
        fault = "no port after the host (HOST:PORT)";
        return false;
    }
    name.host = bracketed ? rest.substr(1, close - 1) : rest.substr(0, colon);
    name.port = rest.substr(colon + 1);
    if (name.host.empty()) {
        fault = "no host before the port (HOST:PORT)";
        return false;
    }
    if (!bracketed && name.host.find(':') != std::string::npos) {
        fault = "an IPv6 address needs brackets, as in [::1]:PORT";
        return false;
    }
    if (name.host.find_first_of(" /?#@") != std::string::npos) {
        fault = "the host may hold no space, '/', '?', '#' or '@'";
        return false;
    }
    // Names are looked up in their ASCII form; anything else would only reach the terminal.
    if (std::any_of(name.host.begin(), name.host.end(), [](unsigned char c) { return c < 0x20 || c >= 0x7F; })) {
        fault = "the host holds a control character or a byte outside ASCII";
        return false;
    }
    if (name.port.find_first_not_of("0123456789") != std::string::npos) {
        fault = "the port is not a decimal number (1-65535)";
        return false;
    }
    // Leading zeros are allowed; the number decides.
    const auto significant = name.port.find_first_not_of('0');
    if (significant == std::string::npos || name.port.size() - significant > 5 ||
        std::stoul(name.port.substr(significant)) > 65535) {
        fault = "port " + name.port + " is out of range (1-65535)";
        return false;
    }
    return true;
}

} // namespace

std::optional<NetworkPortName> parseNetworkPortName(const std::string& text)
{
    NetworkPortName name;
    std::string fault;
    if (!readNetworkPortName(text, name, fault))
        return std::nullopt;
    return name;
}

std::optional<std::string> networkPortNameFault(const std::string& text)
{
    NetworkPortName name;
    std::string fault;
    if (readNetworkPortName(text, name, fault) || fault.empty())
        return std::nullopt;
    return fault;
}
