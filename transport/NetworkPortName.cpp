#include "NetworkPortName.h"

std::optional<NetworkPortName> parseNetworkPortName(const std::string& text)
{
    const auto schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos)
        return std::nullopt;
    NetworkPortName name;
    const std::string scheme = text.substr(0, schemeEnd);
    if (scheme == "rfc2217")
        name.protocol = NetworkPortName::Protocol::Rfc2217;
    else if (scheme != "tcp" && scheme != "socket")
        return std::nullopt;
    const std::string rest = text.substr(schemeEnd + 3);
    // [v6 address]:port, or host:port
    const bool bracketed = !rest.empty() && rest[0] == '[';
    const auto close = bracketed ? rest.find(']') : std::string::npos;
    if (bracketed && (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':'))
        return std::nullopt;
    const auto colon = bracketed ? close + 1 : rest.rfind(':');
    if (colon == std::string::npos || colon + 1 >= rest.size())
        return std::nullopt;
    name.host = bracketed ? rest.substr(1, close - 1) : rest.substr(0, colon);
    name.port = rest.substr(colon + 1);
    if (name.host.empty() || name.host.find_first_of(" /?#@") != std::string::npos ||
        (!bracketed && name.host.find(':') != std::string::npos))
        return std::nullopt;
    if (name.port.find_first_not_of("0123456789") != std::string::npos || name.port.size() > 5 ||
        std::stoul(name.port) == 0 || std::stoul(name.port) > 65535)
        return std::nullopt;
    return name;
}
