#include "LocalAddresses.h"

#include "Ipv4Text.h"
#include "WideText.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
// clang-format on

#include <algorithm>

namespace {

std::string dotted(const SOCKET_ADDRESS& address)
{
    if (address.lpSockaddr == nullptr || address.lpSockaddr->sa_family != AF_INET)
        return "";
    return ipv4Text(ntohl(reinterpret_cast<const sockaddr_in*>(address.lpSockaddr)->sin_addr.s_addr));
}

uint32_t maskOfPrefix(unsigned length) { return length == 0 ? 0 : length >= 32 ? 0xFFFFFFFFu : ~0u << (32 - length); }

class SystemAdapterSource : public AdapterSource {
public:
    AdapterListing getAdapters(std::vector<AdapterRecord>& records) override
    {
        records.clear();
        std::vector<unsigned char> buffer(16 * 1024);
        ULONG size = static_cast<ULONG>(buffer.size());
        const ULONG flags = GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST;
        ULONG result = ERROR_BUFFER_OVERFLOW;
        // The list may grow between the two calls: ask again a few times.
        for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
            buffer.resize(size);
            result = ::GetAdaptersAddresses(AF_INET, flags, nullptr,
                                            reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
        }
        using Kind = AdapterListing::Kind;
        if (result == ERROR_NO_DATA)
            return {Kind::NoAdapter};
        if (result == ERROR_NOT_SUPPORTED)
            return {Kind::NotSupported};
        if (result != ERROR_SUCCESS)
            return {Kind::SystemFailure, static_cast<int>(result)};
        for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
             adapter = adapter->Next) {
            if (adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK)
                continue;
            AdapterRecord& record = records.emplace_back();
            // "Ethernet", "Wi-Fi": the name the user knows; the system's own is a GUID.
            record.name = adapter->FriendlyName ? utf8FromWide(adapter->FriendlyName) : adapter->AdapterName;
            record.hwAddress.assign(adapter->PhysicalAddress,
                                    adapter->PhysicalAddress + std::min<ULONG>(adapter->PhysicalAddressLength, 8));
            for (auto* gateway = adapter->FirstGatewayAddress; gateway != nullptr; gateway = gateway->Next)
                if (const std::string text = dotted(gateway->Address); !text.empty()) {
                    record.gateway = text;
                    break;
                }
            // A down adapter keeps no address, as the listing expects.
            if (adapter->OperStatus != IfOperStatusUp)
                continue;
            for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr; unicast = unicast->Next) {
                const std::string address = dotted(unicast->Address);
                if (address.empty())
                    continue;
                const uint32_t mask = maskOfPrefix(unicast->OnLinkPrefixLength);
                const uint32_t value = parseIpv4(address).value_or(0);
                record.ips.push_back({address, ipv4Text(value | ~mask)});
            }
        }
        return {records.empty() ? Kind::NoAdapter : Kind::Listed};
    }
};

} // namespace

std::unique_ptr<AdapterSource> makeSystemAdapterSource() { return std::make_unique<SystemAdapterSource>(); }
