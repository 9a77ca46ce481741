/*
 * Parses the text of the kernel's IPv4 routing table into a map from interface name to its default
 * gateway in dotted form. The first line holds column titles. Each later row needs eight
 * whitespace-separated fields, and rows that fail to parse are skipped.
 */
#include "RouteTable.h"

#include <arpa/inet.h>
#include <net/route.h>
#include <sstream>

namespace {

// The whole text must be hex: "0001" gives 1, "01G" fails the used check, and "" throws and gives
// false.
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

std::map<std::string, std::string> ParseDefaultGateways(const std::string& routeTable)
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
        // Only a default route counts: destination 0, mask 0, and flags carrying both RTF_UP and
        // RTF_GATEWAY.
        if (dest != 0 || msk != 0 || (fl & RTF_UP) == 0 || (fl & RTF_GATEWAY) == 0)
            continue;
        // The kernel prints the address as the raw network-order word read on this host.
        in_addr address{};
        address.s_addr = static_cast<in_addr_t>(gw);
        char text[INET_ADDRSTRLEN] = "";
        ::inet_ntop(AF_INET, &address, text, sizeof text);
        // emplace keeps the first default route for each interface and ignores any later ones.
        gateways.emplace(iface, text);
    }
    return gateways;
}
