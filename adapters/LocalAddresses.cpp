#include "LocalAddresses.h"

#include <cstdio>

std::string AdapterRecord::firstIp() const { return ips.empty() ? "0.0.0.0" : ips.front().address; }

namespace {

std::string hardwareAddressText(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    for (const std::uint8_t b : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", b);
        if (!text.empty())
            text += '-';
        text += pair;
    }
    return text;
}

} // namespace

std::string AdapterListing::text() const
{
    switch (kind) {
    case Kind::Listed:
        return "";
    case Kind::NotSupported:
        return "GetAdaptersInfo is not supported by the operating system running on the local computer.";
    case Kind::NoAdapter:
        return "No network adapter on the local computer.";
    case Kind::SystemFailure:
        break;
    }
    return "GetAdaptersInfo failed with error #" + std::to_string(systemCode);
}

AdapterListing listAdapters(AdapterSource& source, AdapterField field, bool allAdapters,
                            std::vector<std::string>& lines)
{
    lines.clear();
    std::vector<AdapterRecord> records;
    AdapterListing listing = source.getAdapters(records);
    if (listing.ok() && records.empty())
        listing.kind = AdapterListing::Kind::NoAdapter;
    if (!listing.ok())
        return listing;
    for (const AdapterRecord& r : records) {
        if ((!allAdapters && r.gateway == "0.0.0.0") || r.firstIp() == "0.0.0.0")
            continue;
        lines.push_back(field == AdapterField::FirstIp ? r.firstIp() : hardwareAddressText(r.hwAddress));
    }
    return listing;
}

std::string directedBroadcast(AdapterSource& source, const std::string& localIp)
{
    std::vector<AdapterRecord> records;
    if (localIp.empty() || !source.getAdapters(records).ok())
        return "";
    for (const AdapterRecord& r : records)
        for (const AdapterIp& ip : r.ips)
            if (ip.address == localIp)
                return ip.broadcast;
    return "";
}
