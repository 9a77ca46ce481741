#include "RouteTable.h"

#include <cstdint>
#include <cstring>
#include <sstream>

namespace {

// Route flags of the table's Flags column.
constexpr unsigned long routeUp = 0x1;
constexpr unsigned long routeThroughGateway = 0x2;

bool parseHex(const std::string& text, unsigned long& value)
{
    try {
        size_t used = 0;
        value = std::stoul(text, &used, 16);
        return used == text.size();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

std::map<std::string, std::string> parseDefaultGateways(const std::string& routeTable)
{
    std::map<std::string, std::string> gateways;
    std::istringstream lines(routeTable);
    std::string line;
    std::getline(lines, line); // column titles
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refCnt, use, metric, mask;
        if (!(fields >> iface >> destination >> gateway >> flags >> refCnt >> use >> metric >> mask))
            continue;
        unsigned long dest = 0, gw = 0, fl = 0, msk = 0;
        if (!parseHex(destination, dest) || !parseHex(gateway, gw) || !parseHex(flags, fl) || !parseHex(mask, msk))
            continue;
        if (dest != 0 || msk != 0 || (fl & routeUp) == 0 || (fl & routeThroughGateway) == 0)
            continue;
        // The kernel prints the address as the raw network-order word read on this host:
        // in memory the word's bytes are the address's, in order.
        const uint32_t word = static_cast<uint32_t>(gw);
        unsigned char octets[4];
        std::memcpy(octets, &word, sizeof octets);
        gateways.emplace(iface, std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." +
                                    std::to_string(octets[2]) + "." + std::to_string(octets[3]));
    }
    return gateways;
}
