// "addresses": the computer's name and addresses as the UDP component sees them.
#include "CliOptions.h"
#include "CommandGroups.h"
#include "EventLoop.h"
#include "UdpMessenger.h"
#include "UsageError.h"

#include <iostream>

int addressesMain(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return usageError("addresses takes no options");
    EventLoop loop;
    UdpMessenger udp(loop);
    std::cout << "pcName: " << udp.pcName() << '\n' << "pcIP: " << udp.pcIP() << '\n';
    for (const std::string& ip : udp.pcIPs())
        std::cout << "pcIPs: " << ip << '\n';
    std::cout << "pcMAC: " << udp.pcMAC() << std::endl;
    return ExitCode::Success;
}
