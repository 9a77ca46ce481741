// "addresses": the computer's name and addresses as the UDP component sees them.
#include "CliOptions.h"
#include "CommandGroups.h"
#include "EventLoop.h"
#include "QsUDPS.h"

#include <iostream>

int addressesMain(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        std::cerr << "RoZevuvivuzuVEZ32-cli: addresses takes no options\n\n"
                     "Usage: RoZevuvivuzuVEZ32-cli addresses\n";
        return ExitCode::Usage;
    }
    EventLoop loop;
    TQsUDPS udp(loop);
    std::cout << "pcName: " << udp.pcName() << '\n' << "pcIP: " << udp.pcIP() << '\n';
    for (const std::string& ip : udp.pcIPs())
        std::cout << "pcIPs: " << ip << '\n';
    std::cout << "pcMAC: " << udp.pcMAC() << std::endl;
    return ExitCode::Success;
}
