#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One IPv4 address of an adapter, as dotted-decimal texts.
struct AdapterIp {
    std::string address;
    std::string broadcast; // empty when the interface has no broadcast address
};

// One network adapter, as the adapter listing sees it.
struct AdapterRecord {
    std::string name;                  // interface name, "eth0"
    std::vector<std::uint8_t> hwAddress; // hardware address bytes; empty when it has none
    std::vector<AdapterIp> ips;        // in the system's order; empty or "0.0.0.0" when down
    std::string gateway = "0.0.0.0";   // default gateway through this adapter

    // The address the listing reports: the first one, "0.0.0.0" when there is none.
    std::string firstIp() const;
};

// How listing the adapters ended.
struct AdapterListing {
    enum class Kind {
        Listed,
        NoAdapter,     // the system has none besides loopback
        NotSupported,  // the system cannot list them
        SystemFailure, // the system refused; systemCode says why
    };
    Kind kind = Kind::Listed;
    int systemCode = 0; // errno, or the Windows listing's error code, for SystemFailure

    bool ok() const { return kind == Kind::Listed; }
    // What went wrong, for the user; empty when listed.
    std::string text() const;
};

// Where adapter records come from: the system, or fixed records in tests.
class AdapterSource {
public:
    virtual ~AdapterSource() = default;
    // Clears records and fills them in the system's order (NoAdapter when there is none).
    virtual AdapterListing getAdapters(std::vector<AdapterRecord>& records) = 0;
};

// The running system's adapters: getifaddrs for addresses and hardware addresses,
// the kernel routing table for each adapter's default gateway. Loopback is left out.
std::unique_ptr<AdapterSource> makeSystemAdapterSource();

// What listAdapters gives for each adapter.
enum class AdapterField { FirstIp, HardwareAddress };

// Clears lines and fills it with one field per adapter that has an address: its first
// IPv4 address, or its hardware address as "00-1A-2B-3C-4D-5E". Without allAdapters an
// adapter needs a gateway. A listing that succeeds with no adapter is NoAdapter.
AdapterListing listAdapters(AdapterSource& source, AdapterField field, bool allAdapters,
                            std::vector<std::string>& lines);

// The broadcast address of the interface that holds localIp, "" when none does
// (or when that interface has no broadcast address).
std::string directedBroadcast(AdapterSource& source, const std::string& localIp);
