#pragma once
#include "LocalAddresses.h"

// Fixed adapter records, or a fixed failure, in place of the system's.
struct FakeAdapterSource : AdapterSource {
    int Code = AdapterError::Ok;
    std::vector<AdapterRecord> Records;

    int GetAdapters(std::vector<AdapterRecord>& records) override
    {
        records = Code == AdapterError::Ok ? Records : std::vector<AdapterRecord>{};
        return Code;
    }
};

inline AdapterRecord adapter(const std::string& name, const std::string& ip, const std::string& gateway,
                             std::vector<std::uint8_t> mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E})
{
    AdapterRecord r;
    r.Name = name;
    r.Description = name + " adapter";
    r.HwAddress = std::move(mac);
    if (!ip.empty())
        r.Ips.push_back({ip, "255.255.255.0", ""});
    r.Gateway = gateway;
    return r;
}
