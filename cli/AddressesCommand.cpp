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
    std::cout << "pcName: " << udp.pcName() << '\n' << "pcIP: " << udp.pcIp() << '\n';
    for (const std::string& ip : udp.pcIps())
        std::cout << "pcIPs: " << ip << '\n';
    std::cout << "pcMAC: " << udp.pcMac() << std::endl;
    return ExitCode::Success;
}
