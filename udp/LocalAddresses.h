#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One IPv4 address of an adapter, as dotted-decimal texts.
struct AdapterIp {
    std::string address;
    std::string mask;
    std::string broadcast; // empty when the interface has no broadcast address
};

// One network adapter, as the adapter listing sees it.
struct AdapterRecord {
    std::string name;                  // interface name, "eth0"
    std::string description;
    std::vector<std::uint8_t> hwAddress; // hardware address bytes; empty when it has none
    int dhcpEnabled = 0;
    std::vector<AdapterIp> ips;        // in the system's order; empty or "0.0.0.0" when down
    std::string gateway = "0.0.0.0";   // default gateway through this adapter
    std::string dhcpServer = "0.0.0.0";

    // The address the listing reports: the first one, "0.0.0.0" when there is none.
    std::string firstIp() const;
    std::string firstMask() const;
};

// Codes an adapter source returns besides the system's errno values.
namespace AdapterError {
constexpr int Ok = 0;
constexpr int NotSupported = 50;
constexpr int NoData = 232;
}

// Where adapter records come from: the system, or fixed records in tests.
class AdapterSource {
public:
    virtual ~AdapterSource() = default;
    // Clears records and fills them in the system's order; returns an AdapterError code
    // (NoData when there is no adapter) or another error number.
    virtual int getAdapters(std::vector<AdapterRecord>& records) = 0;
};

// The running system's adapters: getifaddrs for addresses and hardware addresses,
// the kernel routing table for each adapter's default gateway. Loopback is left out.
std::unique_ptr<AdapterSource> makeSystemAdapterSource();

// Clears Strings and fills it: one hardware address text ("00-1A-2B-3C-4D-5E") per kept
// adapter when macOnly, else one first IPv4 address when ipOnly, else eight report lines.
// Without allAdapters an adapter needs a gateway. A failed listing gives one error line.
void getAdaptersList(AdapterSource& source, std::vector<std::string>& lines, bool allAdapters,
                     bool ipOnly, bool macOnly);

// The broadcast address of the interface that holds localIp, "" when none does
// (or when that interface has no broadcast address).
std::string directedBroadcast(AdapterSource& source, const std::string& localIp);
