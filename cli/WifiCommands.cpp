// Commands that talk to bridge modules on their command port: search and connect.
#include "BridgeController.h"
#include "CliOptions.h"
#include "CommandGroups.h"
#include "EventLoop.h"
#include "Ipv4Text.h"
#include "SelfFreeingThread.h"
#include "UsageError.h"

#include <cstdio>
#include <iostream>
#include <optional>

namespace {

const char* const wifiUsage =
    R"(Usage: RoZevuvivuzuVEZ32-cli search [--local-ip ADDR] [--broadcast ADDR] [--access-word W] [--customer-id C]
       RoZevuvivuzuVEZ32-cli connect IP [--access-word W] [--customer-id C]

  search   broadcasts the access word on UDP port 48899 and lists the modules that pass
           their link check (exit 0 when at least one is listed, 1 otherwise)
  connect  runs the link check with the module at IP and prints its kind (exit 0 on success)

  --local-ip ADDR     local address to search from (default: any); its network's own
                      broadcast address is searched too
  --broadcast ADDR    where the search goes (default 255.255.255.255)
  --access-word W     the word modules expect first (default: the maker's)
  --customer-id C     the identifier the maker's AT modules return (default QSMOD)
)";

struct WifiOptions {
    std::string command;
    std::string ip;
    std::string localIp;
    std::optional<std::string> broadcast;
    std::optional<std::string> accessWord;
    std::optional<std::string> customerId;
};

std::optional<WifiOptions> parse(const std::vector<std::string>& args, std::string& error)
{
    WifiOptions o;
    o.command = args.at(0);
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 < args.size())
                return args[++i];
            error = arg + " needs a value";
            return std::nullopt;
        };
        std::optional<std::string>* slot = nullptr;
        if (arg == "--local-ip" && o.command == "search") {
            const auto v = value();
            if (!v || !parseIpv4(*v)) {
                error = v ? "--local-ip needs an IPv4 address, not \"" + *v + "\"" : error;
                return std::nullopt;
            }
            o.localIp = *v;
            continue;
        }
        if (arg == "--broadcast" && o.command == "search")
            slot = &o.broadcast;
        else if (arg == "--access-word")
            slot = &o.accessWord;
        else if (arg == "--customer-id")
            slot = &o.customerId;
        if (slot) {
            *slot = value();
            if (!*slot)
                return std::nullopt;
            continue;
        }
        if (o.command == "connect" && o.ip.empty() && arg.rfind("-", 0) != 0) {
            if (!parseIpv4(arg)) {
                error = "connect needs the module's IPv4 address, not \"" + arg + "\"";
                return std::nullopt;
            }
            o.ip = arg;
            continue;
        }
        error = "unexpected \"" + arg + "\"";
        return std::nullopt;
    }
    if (o.broadcast && !parseIpv4(*o.broadcast)) {
        error = "--broadcast needs an IPv4 address, not \"" + *o.broadcast + "\"";
        return std::nullopt;
    }
    if (o.command == "connect" && o.ip.empty()) {
        error = "connect needs the module's address";
        return std::nullopt;
    }
    return o;
}

void configure(BridgeController& controller, const WifiOptions& o)
{
    if (o.accessWord)
        controller.setAccessWord(*o.accessWord);
    if (o.customerId)
        controller.setCustomerId(*o.customerId);
    if (o.broadcast)
        controller.setBroadcastAddress(*o.broadcast);
    controller.setLocalIp(o.localIp);
}

void printModules(const std::vector<ModuleListItem>& modules)
{
    std::printf("%-15s %-5s %-8s %-8s %-8s %-11s %s\n", "address", "port", "protocol", "role", "baud", "kind", "name");
    for (const auto& m : modules)
        std::printf("%-15s %-5s %-8s %-8s %-8s %-11s %s\n", m.ip.c_str(), m.port.c_str(), m.protocol.c_str(),
                    m.role.c_str(), m.baudRate.c_str(), m.isEsp ? "ESP8266" : "AT-command", m.name.c_str());
    std::fflush(stdout);
}

int search(EventLoop& loop, BridgeController& controller)
{
    bool ended = false;
    int listed = 0;
    bool reported = false;
    std::vector<std::string> statuses;
    controller.onStatus = [&](BridgeController*, const std::string& text, int32_t code) {
        statuses.push_back(text + " (" + std::to_string(code) + ")");
    };
    controller.onGetWifiList = [&](BridgeController*, const std::vector<ModuleListItem>& list, int32_t cnt) {
        reported = true;
        listed = cnt;
        printModules(list);
    };
    controller.onActionEnd = [&](BridgeController*, BridgeAction, int32_t) { ended = true; };
    controller.onDebug = [](BridgeController*, const std::string& line) {
        std::cerr << "[ DEBUG: " << line << " ]" << std::endl;
    };
    controller.getWifiModulesList();
    loop.runUntil([&] { return ended; }, std::chrono::minutes(1));
    if (!reported)
        for (const auto& s : statuses)
            std::cout << s << std::endl;
    return listed > 0 ? 0 : 1;
}

int connect(EventLoop& loop, BridgeController& controller, const std::string& ip)
{
    std::optional<bool> result;
    controller.onWifiConnect = [&](BridgeController*, bool success) { result = success; };
    controller.onStatus = [&](BridgeController*, const std::string& text, int32_t code) {
        if (code != 999)
            std::cout << text << std::endl;
    };
    controller.setRemoteIp(ip);
    controller.setWifiActive(true);
    loop.runUntil([&] { return result.has_value(); }, std::chrono::minutes(1));
    if (result.value_or(false))
        std::cout << (controller.isEsp8266() ? "ESP8266-based module" : "AT-command module") << " at " << ip
                  << std::endl;
    return result.value_or(false) ? 0 : 1;
}

} // namespace

int wifiMain(const std::vector<std::string>& args)
{
    if (args.size() > 1 && (args[1] == "--help" || args[1] == "-h")) {
        std::cout << wifiUsage;
        return ExitCode::Success;
    }
    std::string error;
    const auto options = parse(args, error);
    if (!options) {
        return usageError(error, args.front());
    }
    int code;
    {
        EventLoop loop;
        BridgeController controller(loop);
        configure(controller, *options);
        code = options->command == "search" ? search(loop, controller) : connect(loop, controller, options->ip);
        loop.close();
        // Link checks of a search that gave up stop at their next wait; a connect
        // check has reported already.
        SelfFreeingThread::waitAllEnded(std::chrono::seconds(15));
    }
    return code;
}
