#pragma once
#include "LocalAddresses.h"

#include <memory>
#include <string>
#include <vector>

// The computer's name and addresses, as the window's Local IP box and the addresses
// command show them. Name, address and hardware address are read at construction.
class ComputerAddresses {
public:
    explicit ComputerAddresses(std::shared_ptr<AdapterSource> source);

    const std::string& name() const { return FName; }
    // The first address of the first adapter with a gateway; empty, or the last value
    // read, while no adapter has a gateway.
    const std::string& ip() const { return FIp; }
    // That adapter's hardware address as twelve hex digits; empty when none has a gateway.
    const std::string& mac() const { return FMac; }
    // Reads ip again.
    void refreshIp();
    // Every adapter's first address, read anew; empty when the listing failed.
    AdapterListing ips(std::vector<std::string>& addresses) const;

private:
    std::shared_ptr<AdapterSource> FSource;
    std::string FName;
    std::string FIp;
    std::string FMac;
};
