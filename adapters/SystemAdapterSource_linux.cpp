#include "LocalAddresses.h"
#include "RouteTable.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <ifaddrs.h>
#include <iterator>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

namespace {

std::string dotted(const sockaddr* address)
{
    if (address == nullptr || address->sa_family != AF_INET)
        return "";
    char text[INET_ADDRSTRLEN] = "";
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    return text;
}

std::string readFile(const char* path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SystemAdapterSource : public AdapterSource {
public:
    AdapterListing getAdapters(std::vector<AdapterRecord>& records) override
    {
        records.clear();
        ifaddrs* list = nullptr;
        if (::getifaddrs(&list) != 0) {
            const int err = errno;
            if (err == ENOSYS || err == EOPNOTSUPP)
                return {AdapterListing::Kind::NotSupported};
            return {AdapterListing::Kind::SystemFailure, err};
        }
        // An unreadable routing table only means no adapter has a gateway.
        const auto gateways = parseDefaultGateways(readFile("/proc/net/route"));
        for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
            if (entry->ifa_name == nullptr || (entry->ifa_flags & IFF_LOOPBACK) != 0)
                continue;
            AdapterRecord& record = recordFor(records, entry->ifa_name, gateways);
            if (entry->ifa_addr == nullptr)
                continue;
            if (entry->ifa_addr->sa_family == AF_PACKET) {
                const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
                record.hwAddress.assign(link->sll_addr, link->sll_addr + std::min<size_t>(link->sll_halen, 8));
            } else if (entry->ifa_addr->sa_family == AF_INET && isUp(entry->ifa_flags)) {
                // A down adapter or one without carrier keeps no address, as the listing expects.
                record.ips.push_back(
                    {dotted(entry->ifa_addr), (entry->ifa_flags & IFF_BROADCAST) != 0 ? dotted(entry->ifa_broadaddr) : ""});
            }
        }
        ::freeifaddrs(list);
        return {records.empty() ? AdapterListing::Kind::NoAdapter : AdapterListing::Kind::Listed};
    }

private:
    static bool isUp(unsigned flags) { return (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0; }

    static AdapterRecord& recordFor(std::vector<AdapterRecord>& records, const std::string& name,
                                    const std::map<std::string, std::string>& gateways)
    {
        for (AdapterRecord& r : records)
            if (r.name == name)
                return r;
        AdapterRecord& r = records.emplace_back();
        r.name = name;
        if (const auto gw = gateways.find(name); gw != gateways.end())
            r.gateway = gw->second;
        return r;
    }
};

} // namespace

std::unique_ptr<AdapterSource> makeSystemAdapterSource() { return std::make_unique<SystemAdapterSource>(); }
