#pragma once
#include "LocalAddresses.h"

// Fixed adapter records, or a fixed failure, in place of the system's.
struct FakeAdapterSource : AdapterSource {
    int code = AdapterError::Ok;
    std::vector<AdapterRecord> records;

    int getAdapters(std::vector<AdapterRecord>& out) override
    {
        // On any code but Ok the output is cleared, so a failing call leaves no records behind.
        out = code == AdapterError::Ok ? records : std::vector<AdapterRecord>{};
        return code;
    }
};

inline AdapterRecord adapter(const std::string& name, const std::string& ip, const std::string& gateway,
                             std::vector<std::uint8_t> mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E})
{
    AdapterRecord r;
    r.name = name;
    r.description = name + " adapter";
    r.hwAddress = std::move(mac);
    if (!ip.empty())
        r.ips.push_back({ip, "255.255.255.0", ""});
    r.gateway = gateway;
    return r;
}
