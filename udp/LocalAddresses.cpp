/*
 * Turns the adapter records of an AdapterSource into report lines, and finds the broadcast address
 * that belongs to a local IPv4 address. getAdaptersList treats an Ok result with no records as
 * NoData and reports any failure as a single line. It then filters the adapters and formats each
 * one it keeps in one of three layouts.
 */
#include "LocalAddresses.h"

#include <cstdio>

std::string AdapterRecord::firstIp() const { return ips.empty() ? "0.0.0.0" : ips.front().address; }

std::string AdapterRecord::firstMask() const { return ips.empty() ? "0.0.0.0" : ips.front().mask; }

namespace {

// The bytes 0x00, 0x1A, 0x2B give "00-1A-2B"; no bytes give "". pair holds two hex digits and the
// terminator.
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

std::string failureText(int code)
{
    switch (code) {
    case AdapterError::NotSupported:
        return "GetAdaptersInfo is not supported by the operating system running on the local computer.";
    case AdapterError::NoData:
        return "No network adapter on the local computer.";
    // Any code other than NotSupported or NoData is shown as its number.
    default:
        return "GetAdaptersInfo failed with error #" + std::to_string(code);
    }
}

} // namespace

void getAdaptersList(AdapterSource& source, std::vector<std::string>& lines, bool allAdapters, bool ipOnly,
                     bool macOnly)
{
    lines.clear();
    std::vector<AdapterRecord> records;
    int code = source.getAdapters(records);
    if (code == AdapterError::Ok && records.empty())
        code = AdapterError::NoData;
    if (code != AdapterError::Ok) {
        lines.push_back(failureText(code));
        return;
    }
    for (const AdapterRecord& r : records) {
        if (!allAdapters && r.gateway == "0.0.0.0")
            continue;
        if (r.firstIp() == "0.0.0.0")
            continue;
        const std::string mac = hardwareAddressText(r.hwAddress);
        // macOnly wins when both macOnly and ipOnly are set.
        if (macOnly) {
            lines.push_back(mac);
        } else if (ipOnly) {
            lines.push_back(r.firstIp());
        } else {
            lines.push_back("Desc: " + r.description);
            lines.push_back("Name: " + r.name);
            lines.push_back("MAC: " + mac);
            lines.push_back("IP: " + r.firstIp());
            lines.push_back("Mask: " + r.firstMask());
            lines.push_back("Gateway: " + r.gateway);
            lines.push_back("DHCP enabled: " + std::to_string(r.dhcpEnabled));
            lines.push_back("DHCP: " + r.dhcpServer);
        }
    }
}

std::string directedBroadcast(AdapterSource& source, const std::string& localIp)
{
    std::vector<AdapterRecord> records;
    // A failed listing gives "" just as an unmatched address does; an empty localIp returns ""
    // before any listing is made.
    if (localIp.empty() || source.getAdapters(records) != AdapterError::Ok)
        return "";
    for (const AdapterRecord& r : records)
        for (const AdapterIp& ip : r.ips)
            if (ip.address == localIp)
                return ip.broadcast;
    return "";
}
