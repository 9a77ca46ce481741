// "addresses": the computer's name and addresses as the window's Local IP box sees them.
#include "CliOptions.h"
#include "CommandGroups.h"
#include "ComputerAddresses.h"
#include "UsageError.h"

#include <iostream>

int addressesMain(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return usageError("addresses takes no options");
    const ComputerAddresses computer(makeSystemAdapterSource());
    std::vector<std::string> ips;
    const AdapterListing listing = computer.ips(ips);
    // A failed listing says why where the addresses would be.
    if (!listing.ok())
        ips = {listing.text()};
    std::cout << "pcName: " << computer.name() << '\n'
              << "pcIP: " << (listing.ok() ? computer.ip() : listing.text()) << '\n';
    for (const std::string& ip : ips)
        std::cout << "pcIPs: " << ip << '\n';
    std::cout << "pcMAC: " << (listing.ok() ? computer.mac() : listing.text()) << std::endl;
    return ExitCode::Success;
}
