#pragma once
#include "LocalAddresses.h"

// Fixed adapter records, or a fixed failure, in place of the system's.
struct FakeAdapterSource : AdapterSource {
    AdapterListing listing;
    std::vector<AdapterRecord> records;

    AdapterListing getAdapters(std::vector<AdapterRecord>& out) override
    {
        out = listing.ok() ? records : std::vector<AdapterRecord>{};
        return listing;
    }
};

inline AdapterRecord adapter(const std::string& name, const std::string& ip, const std::string& gateway,
                             std::vector<std::uint8_t> mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E})
{
    AdapterRecord r;
    r.name = name;
    r.hwAddress = std::move(mac);
    if (!ip.empty())
        r.ips.push_back({ip, ""});
    r.gateway = gateway;
    return r;
}
