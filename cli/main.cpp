// Command-line front end: picks the group of commands the first word names.
#include "CommandGroups.h"
#include "SelfFreeingThread.h"

#include <functional>
#include <iostream>
#include <map>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args.front() == "--version") {
        std::cout << "RoZevuvivuzuVEZ32-cli " APP_VERSION "\n";
        return 0;
    }
    // Commands that need no link come first on the line; everything else is a command run.
    static const std::map<std::string, std::function<int(const std::vector<std::string>&)>> groups = {
        {"search", wifiMain},
        {"connect", wifiMain},
        {"ports", portsMain},
        {"watch", portsMain},
        {"addresses", addressesMain},
        {"station", stationMain},
    };
    const auto found = args.empty() ? groups.end() : groups.find(args.front());
    const int code = found != groups.end() ? found->second(args) : runMain(args);
    // A worker may still be taking its last steps after its end was reported; the
    // program's statics must outlive them.
    SelfFreeingThread::waitAllEnded(std::chrono::seconds(15));
    return code;
}
