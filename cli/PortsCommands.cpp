// Serial ports: "ports [--details]" lists them, "watch" reports their arrival and removal.
#include "CliOptions.h"
#include "CommandGroups.h"
#include "EventLoop.h"
#include "PortDetector.h"
#include "PortList.h"
#include "PortsWatch.h"
#include "SystemDevices.h"
#include "UsageError.h"

#include <iostream>

namespace {

const char* const portsUsage = R"(Usage: RoZevuvivuzuVEZ32-cli ports [--details]
       RoZevuvivuzuVEZ32-cli watch

  ports            the serial ports, one device node a line
  ports --details  one line a port, tab-separated: port, number, type, VID, PID, serial,
                   manufacturer, FTDI chip
  watch            a line for each serial port plugged in or removed, until Ctrl+C
)";

} // namespace

void printPortDetails(const PortInfo& info)
{
    std::cout << info.name << '\t' << info.number << '\t' << info.portType << '\t' << info.vid << '\t' << info.pid
              << '\t' << info.serial << '\t' << info.manufacturer << '\t' << info.chip << std::endl;
}

namespace {

int listPorts(bool details)
{
    const auto source = makeSystemDeviceSource();
    if (details) {
        EventLoop loop;
        const PortDetector detector(loop, *source, nullptr);
        for (const auto& info : detector.portDetails())
            printPortDetails(info);
    } else {
        PortList ports(*source);
        for (const auto& name : ports.availableComPorts())
            std::cout << name << '\n';
    }
    return ExitCode::Success;
}

} // namespace

int portsMain(const std::vector<std::string>& args)
{
    const std::vector<std::string> options(args.begin() + 1, args.end());
    if (options.size() == 1 && (options[0] == "--help" || options[0] == "-h")) {
        std::cout << portsUsage;
        return ExitCode::Success;
    }
    if (args.front() == "watch")
        return options.empty() ? watchPorts() : usageError("watch takes no options", "ports");
    if (options.empty() || options == std::vector<std::string>{"--details"})
        return listPorts(!options.empty());
    return usageError("unknown option for ports: " + options[0], "ports");
}
