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

// A status as the search prints it when it lists nothing: its text and its number.
std::string statusLine(const BridgeStatus& status)
{
    int number = 0;
    switch (status.kind) {
    case BridgeStatus::Kind::Connected:
        break;
    case BridgeStatus::Kind::TimedOut:
        number = -200;
        break;
    case BridgeStatus::Kind::SearchFailed:
        number = -201;
        break;
    case BridgeStatus::Kind::ThreadFailed:
        number = -202;
        break;
    case BridgeStatus::Kind::SocketFailed:
        number = status.systemCode != 0 ? status.systemCode : -202;
        break;
    case BridgeStatus::Kind::Disconnected:
        number = -215;
        break;
    case BridgeStatus::Kind::Busy:
        number = -250;
        break;
    }
    return status.text + " (" + std::to_string(number) + ")";
}

class SearchPrinter : public BridgeObserver {
public:
    void bridgeStatus(const BridgeStatus& status) override { statuses.push_back(statusLine(status)); }
    void modulesFound(const std::vector<ModuleListItem>& modules) override
    {
        reported = true;
        listed = static_cast<int>(modules.size());
        printModules(modules);
    }
    void searchEnded(const SearchEnd&) override { ended = true; }
    void workerNote(const std::string& line) override { std::cerr << "[ DEBUG: " << line << " ]" << std::endl; }

    bool ended = false;
    bool reported = false;
    int listed = 0;
    std::vector<std::string> statuses;
};

int search(EventLoop& loop, BridgeController& controller)
{
    SearchPrinter printer;
    controller.setObserver(&printer);
    controller.getWifiModulesList();
    loop.runUntil([&] { return printer.ended; }, std::chrono::minutes(1));
    controller.setObserver(nullptr);
    if (!printer.reported)
        for (const auto& s : printer.statuses)
            std::cout << s << std::endl;
    return printer.listed > 0 ? 0 : 1;
}

class ConnectPrinter : public BridgeObserver {
public:
    void bridgeStatus(const BridgeStatus& status) override { std::cout << status.text << std::endl; }
    void linkChanged(bool up) override { result = up; }

    std::optional<bool> result;
};

int connect(EventLoop& loop, BridgeController& controller, const std::string& ip)
{
    ConnectPrinter printer;
    controller.setObserver(&printer);
    controller.setRemoteIp(ip);
    controller.setWifiActive(true);
    loop.runUntil([&] { return printer.result.has_value(); }, std::chrono::minutes(1));
    controller.setObserver(nullptr);
    const std::optional<bool> result = printer.result;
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
