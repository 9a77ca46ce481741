#include "CliOptions.h"

#include "DeviceIdentity.h"
#include "Ipv4Text.h"
#include "NetworkPortName.h"
#include "OptionTable.h"
#include "VisibleText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

namespace {

// One argument (and its value), by the option's row; i moves past a value taken.
Refusal readOption(const CliOption& option, const std::vector<std::string>& args, size_t& i, OptionsRead& read)
{
    const std::string& name = args[i];
    if (option.conflict && std::any_of(option.names.begin(), option.names.end(),
                                       [&](const std::string& other) { return other != name && read.gave(other); }))
        return option.conflict;
    std::string value;
    if (option.takesValue()) {
        if (read.gave(name) && !option.repeatable)
            return name + " is given twice";
        if (i + 1 >= args.size())
            return name + " needs a value";
        value = args[++i];
    }
    read.given.insert(name);
    return option.read(read, name, value);
}

Refusal readArguments(const std::vector<std::string>& args, OptionsRead& read)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (const CliOption* option = findCliOption(arg)) {
            if (auto refusal = readOption(*option, args, i, read))
                return refusal;
            if (read.options.help)
                return std::nullopt; // the rest is not looked at
        } else if (arg.rfind("-", 0) == 0 && arg.size() > 1) {
            return "unknown option " + arg;
        } else if (!read.command) {
            read.command = arg;
        } else {
            read.operands.push_back(arg);
        }
    }
    return std::nullopt;
}

// What stays the same however a target is spelled: a module's or a server's port as a
// number and an IPv4 address as one (127.0.0.2:08899 is 127.0.0.2:8899; tcp:// and
// rfc2217:// to one port reach one board; a name or an IPv6 address in small letters),
// a serial device as the system knows it (a link to it, another path).
std::string identityOf(const TargetLink& target)
{
    const auto port = [](const std::string& digits) { return std::to_string(std::stoul(digits)); };
    if (!target.isPort)
        return "module " + std::to_string(*parseIpv4(target.remoteIp)) + ":" + port(target.remotePort);
    if (const auto network = parseNetworkPortName(target.port)) {
        std::string host = network->host;
        if (const auto address = parseIpv4(host))
            host = std::to_string(*address);
        std::transform(host.begin(), host.end(), host.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return "server " + host + " " + port(network->port);
    }
    return "device " + deviceIdentity(target.port);
}

// Why the targets cannot run as given: one board twice would be erased and written twice
// (the second run waiting for the first one's lock), and counted twice.
Refusal sameTargetTwice(const std::vector<TargetLink>& targets)
{
    std::map<std::string, size_t> seen;
    for (size_t i = 0; i < targets.size(); ++i) {
        const auto [first, isNew] = seen.emplace(identityOf(targets[i]), i);
        if (isNew)
            continue;
        const std::string earlier = visibleText(targets[first->second].name());
        const std::string later = visibleText(targets[i].name());
        if (earlier == later)
            return earlier + " is given twice";
        return earlier + " and " + later + " are one target under two names: give it once";
    }
    return std::nullopt;
}

// The links given, and the link options each kind of link takes.
Refusal checkLinks(const OptionsRead& read)
{
    const auto& targets = read.options.targets;
    const bool haveSerial = std::any_of(targets.begin(), targets.end(), [](const TargetLink& t) { return t.isPort; });
    const bool haveWifi = std::any_of(targets.begin(), targets.end(), [](const TargetLink& t) { return !t.isPort; });
    if (targets.empty())
        return "choose a link: --port DEV or --wifi IP:PORT (several, or --targets FILE, for a batch)";
    // A server's scheme with a malformed host or port is a mistake, not a device to look for.
    for (const TargetLink& t : targets)
        if (const auto fault = t.isPort ? networkPortNameFault(t.port) : std::nullopt)
            return visibleText(t.port) + ": " + *fault;
    if (auto twice = sameTargetTwice(targets))
        return twice;
    if (!haveWifi && read.gave("--local-ip"))
        return "--local-ip applies to --wifi only";
    if (!haveSerial && read.gave("--boot-lines"))
        return "--boot-lines applies to --port only; a module drives BOOT0 and reset itself";
    for (const TargetLink& t : targets) {
        const auto network = t.isPort ? parseNetworkPortName(t.port) : std::nullopt;
        if (!network || network->protocol != NetworkPortName::Protocol::RawTcp)
            continue;
        if (read.gave("--boot-lines") && !read.options.bootLines.none())
            return "--boot-lines: a tcp:// port carries no modem lines";
        if (read.gave("--baud"))
            return "--baud applies to serial ports; a tcp:// server sets its own line";
    }
    if (!haveSerial && read.gave("--baud"))
        return "--baud applies to --port only; the module's UART rate is set in the module";
    return std::nullopt;
}

// Commands a batch of targets runs, each on every target.
bool runsOnMany(RunOperation command)
{
    return command == RunOperation::Get || command == RunOperation::GetVersion || command == RunOperation::GetId || command == RunOperation::Erase ||
           command == RunOperation::Upload || command == RunOperation::Go;
}

// One known command, with the files it takes.
Refusal checkCommand(const OptionsRead& read)
{
    if (!read.command)
        return "no command given";
    const CliCommand* found = findCliCommand(*read.command);
    if (!found)
        return "unknown command \"" + *read.command + "\"";
    const std::string& name = *read.command;
    if (read.options.targets.size() > 1 && !runsOnMany(found->command))
        return name + " takes one target; a batch runs get, version, id, erase, upload and go";
    const bool takesFile = found->command == RunOperation::Upload || found->command == RunOperation::Read;
    if (takesFile && read.operands.size() != 1)
        return name + " needs exactly one FILE";
    if (!takesFile && !read.operands.empty())
        return "only one command at a time (got \"" + name + "\" and \"" + read.operands.front() + "\")";
    return std::nullopt;
}

// Each option given on a command that takes it (with its companion where that one
// could be given too), and what each command needs of them, row by row.
Refusal checkOptionPlaces(const OptionsRead& read, RunOperation command)
{
    for (const CliOption& option : cliOptionTable()) {
        const bool given = std::any_of(option.names.begin(), option.names.end(),
                                       [&](const std::string& name) { return read.gave(name); });
        const CliOption* companion = option.companion ? findCliOption(option.companion) : nullptr;
        const bool companionMissing = companion && companion->takenBy(command) && !read.gave(option.companion);
        if (given && (!option.takenBy(command) || companionMissing))
            return option.misplaced;
        if (auto refusal = option.neededBy ? option.neededBy(read, command) : std::nullopt)
            return refusal;
    }
    return std::nullopt;
}

// The addresses given: within the bootloader's range, where the command can use them.
Refusal checkAddresses(const OptionsRead& read, RunOperation command)
{
    const CliOptions& options = read.options;
    // The bootloader's addresses end at 0xFFFFFFFF: a range past it is refused before any link opens.
    if (command == RunOperation::Read && options.run.readLength != 0 &&
        uint64_t{options.address.value_or(FlashStart)} + options.run.readLength > 0x100000000ull) {
        char range[96];
        std::snprintf(range, sizeof range, "--length 0x%X from 0x%08X runs past the last address, 0xFFFFFFFF",
                      static_cast<unsigned>(options.run.readLength),
                      static_cast<unsigned>(options.address.value_or(FlashStart)));
        return std::string(range);
    }
    if (command == RunOperation::Upload && options.address && options.firmwareKind != ImageKind::Bin)
        return "--address applies to raw images: HEX, ELF and S-record files keep their own addresses";
    if ((command == RunOperation::Upload || command == RunOperation::Go) && options.address && *options.address % 4 != 0)
        return "--address must be a multiple of 4 for " + *read.command;
    return std::nullopt;
}

// Fills in what follows from a checked command line: the first link, the command, its file.
void settle(OptionsRead& read)
{
    CliOptions& options = read.options;
    const TargetLink& first = options.targets.front();
    options.isPort = first.isPort;
    options.port = first.port;
    options.remoteIp = first.remoteIp;
    options.remotePort = first.remotePort;
    options.command = findCliCommand(*read.command)->command;
    if (options.command == RunOperation::Read)
        options.readPath = read.operands.front();
    if (options.command == RunOperation::Upload) {
        options.firmwarePath = read.operands.front();
        options.firmwareKind = read.kind ? *read.kind : imageKindOf(options.firmwarePath);
    }
}

// Everything the options say together, in the order the refusals are given.
Refusal checkCombinations(OptionsRead& read)
{
    if (auto refusal = checkLinks(read))
        return refusal;
    if (auto refusal = checkCommand(read))
        return refusal;
    const RunOperation command = findCliCommand(*read.command)->command;
    if (auto refusal = checkOptionPlaces(read, command))
        return refusal;
    settle(read);
    return checkAddresses(read, command);
}

} // namespace

std::optional<CliOptions> parseCliOptions(const std::vector<std::string>& args, std::string& error)
{
    OptionsRead read;
    auto refusal = readArguments(args, read);
    if (!refusal && read.options.help)
        return read.options;
    if (!refusal)
        refusal = checkCombinations(read);
    if (refusal) {
        error = *refusal;
        return std::nullopt;
    }
    return read.options;
}
