#include "LocalAddresses.h"

#include <cstdio>

std::string AdapterRecord::FirstIp() const { return Ips.empty() ? "0.0.0.0" : Ips.front().Address; }

std::string AdapterRecord::FirstMask() const { return Ips.empty() ? "0.0.0.0" : Ips.front().Mask; }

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

std::string failureText(int code)
{
    switch (code) {
    case AdapterError::NotSupported:
        return "GetAdaptersInfo is not supported by the operating system running on the local computer.";
    case AdapterError::NoData:
        return "No network adapter on the local computer.";
    default:
        return "GetAdaptersInfo failed with error #" + std::to_string(code);
    }
}

} // namespace

void GetAdaptersList(AdapterSource& source, std::vector<std::string>& Strings, bool AllAdapters, bool IPOnly,
                     bool MACOnly)
{
    Strings.clear();
    std::vector<AdapterRecord> records;
    int code = source.GetAdapters(records);
    if (code == AdapterError::Ok && records.empty())
        code = AdapterError::NoData;
    if (code != AdapterError::Ok) {
        Strings.push_back(failureText(code));
        return;
    }
    for (const AdapterRecord& r : records) {
        if (!AllAdapters && r.Gateway == "0.0.0.0")
            continue;
        if (r.FirstIp() == "0.0.0.0")
            continue;
        const std::string mac = hardwareAddressText(r.HwAddress);
        if (MACOnly) {
            Strings.push_back(mac);
        } else if (IPOnly) {
            Strings.push_back(r.FirstIp());
        } else {
            Strings.push_back("Desc: " + r.Description);
            Strings.push_back("Name: " + r.Name);
            Strings.push_back("MAC: " + mac);
            Strings.push_back("IP: " + r.FirstIp());
            Strings.push_back("Mask: " + r.FirstMask());
            Strings.push_back("Gateway: " + r.Gateway);
            Strings.push_back("DHCP enabled: " + std::to_string(r.DhcpEnabled));
            Strings.push_back("DHCP: " + r.DhcpServer);
        }
    }
}

std::string DirectedBroadcast(AdapterSource& source, const std::string& localIp)
{
    std::vector<AdapterRecord> records;
    if (localIp.empty() || source.GetAdapters(records) != AdapterError::Ok)
        return "";
    for (const AdapterRecord& r : records)
        for (const AdapterIp& ip : r.Ips)
            if (ip.Address == localIp)
                return ip.Broadcast;
    return "";
}
