#include "CliOptions.h"

#include "DeviceIdentity.h"
#include "Ipv4Text.h"
#include "NetworkPortName.h"
#include "VisibleText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

const char* const cliUsage =
    R"(Usage: RoZevuvivuzuVEZ32-cli (--port DEV [--baud N] [--boot-lines SPEC] | --wifi IP:PORT [--local-ip ADDR]) COMMAND
       RoZevuvivuzuVEZ32-cli ... upload FILE [--hex | --bin | --elf | --srec] [--auto-start] [--no-verify]
       RoZevuvivuzuVEZ32-cli ... read FILE [--address A] [--length N]
       RoZevuvivuzuVEZ32-cli (--port DEV | --wifi IP:PORT)... [--targets FILE] get|version|id|erase|upload|go
       RoZevuvivuzuVEZ32-cli --help | --version

Runs one command against an STM32 ROM bootloader and prints the log lines.

Links:
  --port DEV        serial port (8 data bits, even parity, 1 stop bit), e.g. /dev/ttyUSB0
                    (COM5 on Windows);
                    or a network serial server's port: rfc2217://HOST:PORT (the link sets
                    the line and drives the boot lines), tcp://HOST:PORT (raw; the server
                    sets the line)
  --baud N          bit rate of the serial port (default 115200)
  --boot-lines SPEC which modem lines drive the board's BOOT0 and reset: none (default),
                    rts-boot0-dtr-reset, dtr-boot0-rts-reset, or pairs such as
                    rts=boot0,dtr=!reset ('!': active while the line is not asserted);
                    with lines every command enters the bootloader by them and leaves
                    the target running its program
  --wifi IP:PORT    bridge module address and its data port, e.g. 192.168.4.1:8899
  --local-ip ADDR   local address for the data socket, port 8888 (default: any)
  --targets FILE    more targets: one link a line (a module as IP:PORT, anything else a
                    port); '#' starts a comment
  Several --port and --wifi (or --targets) make a batch: every target runs the same
  command at once, each log line starts with the target's name, a table ends it, and
  the exit code is the worst of the targets'. The file is read once, before any target.

Commands:
  get         GET 0x00: bootloader version and command list
  version     GET VERSION 0x01
  id          GET ID 0x02: product id
  erase       erase the flash (0x43 or 0x44, as the target offers)
              --pages L / --sectors L  only these, e.g. 0-7,12 (a chip the device
                             table knows; default: the whole flash)
  go          GO 0x21: start the program at 0x08000000
              --address A    at A instead (where a vector table is)
  reset       reset the target (Wi-Fi module, or serial with --boot-lines)
  boot0-high  drive the target's BOOT0 line high (likewise)
  boot0-low   drive the target's BOOT0 line low (likewise)
  upload FILE erase what FILE needs (the whole fixed page list on a chip the device
              table does not know), write FILE (a raw image from 0x08000000; Intel
              HEX, ELF and S-record at their own addresses), read it back and compare
              --address A    where a raw image goes (default 0x08000000)
              --hex / --bin / --elf / --srec  the file's kind (default: by extension:
                             .hex; .bin; .elf .axf .out; .srec .s19 .s28 .s37 .mot;
                             else by its first bytes; else Intel HEX)
              --auto-start   start the program with GO at the image's first address
                             (its vector table) after a complete upload
              --go-address A start it at A instead
              --unprotect-read --yes  lift read-out protection first, ERASING THE
                             WHOLE FLASH; the upload follows in the same run where
                             boot lines (or a module) reset the chip into its
                             bootloader, else after the user has
              --no-verify    do not read the written blocks back
  read FILE   READ MEMORY 0x11 into FILE: Intel HEX when it ends in .hex, S-record
              when it ends in .srec, .s19, .s28, .s37 or .mot, else raw
              --address A    first address (default: the start of the flash)
              --length N     bytes to read (default: to the end of the chip's flash)
  option-bytes       read the chip's option bytes (a chip the device table knows) and
                     say what they set: read-out protection level, write-protected
                     sectors, watchdog and reset bits (F0/F1/F3, F2/F4/F7, L0/L1,
                     L4/G0/G4/WB; other families raw)
  protect-read       READOUT PROTECT 0x82: the chip refuses reading, writing and
                     erasing from then on (it resets itself)
  unprotect-read --yes
                     READOUT UNPROTECT 0x92: lifts read-out protection BY ERASING THE
                     WHOLE FLASH (refused without --yes)
  protect-write --sectors L
                     WRITE PROTECT 0x63: these sectors (or pages) refuse writing and
                     erasing (it resets itself)
  unprotect-write    WRITE UNPROTECT 0x73: lifts write protection from every sector
  After each of the four the chip resets itself; with boot lines (or a module) the
  run resets it into its bootloader again, else the board must be reset by hand
  before the next command.

Exit codes:
  0  success
  1  the target failed or timed out
  2  usage error
  3  the link could not be opened
  4  the firmware file is missing or was refused (nothing was written), or the
     file to read into cannot be written
)";

namespace {

const std::map<std::string, TBootCmd> commands = {
    {"get", bcGet},       {"version", bcGetVersion}, {"id", bcGetId},          {"erase", bcExtendedErase},
    {"go", bcGo},         {"reset", bcHardReset},    {"boot0-high", bcBoot0High}, {"boot0-low", bcBoot0Low},
    {"upload", bcWriteMemory}, {"read", bcReadMemory},
    {"protect-read", bcReadoutProtect}, {"unprotect-read", bcReadoutUnprotect},
    {"protect-write", bcWriteProtect}, {"unprotect-write", bcWriteUnprotect},
    {"option-bytes", bcReadOptionBytes},
};

// "0-7,12": page or sector numbers up to 0xFFFF, sorted, without repeats.
std::optional<std::vector<uint32_t>> numberList(const std::string& text)
{
    std::set<uint32_t> numbers;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        const size_t dash = item.find('-');
        const std::string first = item.substr(0, dash);
        const std::string last = dash == std::string::npos ? first : item.substr(dash + 1);
        auto valid = [](const std::string& t) {
            return !t.empty() && t.size() <= 5 && t.find_first_not_of("0123456789") == std::string::npos &&
                   std::stoul(t) <= 0xFFFF;
        };
        if (!valid(first) || !valid(last) || std::stoul(first) > std::stoul(last))
            return std::nullopt;
        for (uint32_t n = static_cast<uint32_t>(std::stoul(first)); n <= std::stoul(last); ++n)
            numbers.insert(n);
        start = comma + 1;
    }
    return std::vector<uint32_t>(numbers.begin(), numbers.end());
}

bool isDecimal(const std::string& text, long low, long high)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long value = std::stol(text);
    return value >= low && value <= high;
}

// Decimal, or hexadecimal after 0x.
std::optional<uint32_t> number32(const std::string& text)
{
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || digits.size() > 10 ||
        digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long long value = std::stoull(digits, nullptr, hex ? 16 : 10);
    if (value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<ImageKind> kindFlag(const std::string& arg)
{
    static const std::map<std::string, ImageKind> flags = {
        {"--hex", ImageKind::Hex}, {"--bin", ImageKind::Bin}, {"--elf", ImageKind::Elf}, {"--srec", ImageKind::Srec}};
    const auto found = flags.find(arg);
    return found == flags.end() ? std::nullopt : std::optional(found->second);
}

// IP:PORT of a module, or nothing.
std::optional<TargetLink> moduleLink(const std::string& text)
{
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || !parseIpv4(text.substr(0, colon)) || !isDecimal(text.substr(colon + 1), 1, 65535))
        return std::nullopt;
    return TargetLink{false, "", text.substr(0, colon), text.substr(colon + 1)};
}

// A bench's list of targets: one link a line, a module as IP:PORT, anything else a
// port; blank lines and lines starting with '#' skipped.
bool readTargets(const std::string& path, std::vector<TargetLink>& targets, std::string& error)
{
    // A bench's list is a small regular file: a pipe, a device or a huge file is refused.
    constexpr std::uintmax_t largestList = 1 << 20;
    constexpr size_t mostTargets = 1024;
    std::error_code failure;
    if (!std::filesystem::is_regular_file(path, failure) || std::filesystem::file_size(path, failure) > largestList) {
        error = "--targets: " + path + " is not a list of targets (a regular file of at most 1 MiB)";
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        error = "--targets: cannot read " + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        // Counted as targets are added: comments and blank lines after the last are no target.
        if (targets.size() >= mostTargets) {
            error = "--targets: more than " + std::to_string(mostTargets) + " targets";
            return false;
        }
        const std::string text = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
        targets.push_back(moduleLink(text).value_or(TargetLink{true, text, "", ""}));
    }
    return true;
}

// What stays the same however a target is spelled: a module's or a server's port as a
// number and an IPv4 address as one (127.0.0.2:08899 is 127.0.0.2:8899; tcp:// and
// rfc2217:// to one port reach one board; a name or an IPv6 address in small letters),
// a serial device as the system knows it (a link to it, another path).
std::string identityOf(const TargetLink& target)
{
    const auto port = [](const std::string& digits) { return std::to_string(std::stoul(digits)); };
    if (!target.isUart)
        return "module " + std::to_string(*parseIpv4(target.remoteIP)) + ":" + port(target.remotePort);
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
std::optional<std::string> sameTargetTwice(const std::vector<TargetLink>& targets)
{
    std::map<std::string, size_t> seen;
    for (size_t i = 0; i < targets.size(); ++i) {
        const auto [first, isNew] = seen.emplace(identityOf(targets[i]), i);
        if (isNew)
            continue;
        const std::string earlier = VisibleText(targets[first->second].name());
        const std::string later = VisibleText(targets[i].name());
        if (earlier == later)
            return earlier + " is given twice";
        return earlier + " and " + later + " are one target under two names: give it once";
    }
    return std::nullopt;
}

// Commands a batch of targets runs, each on every target.
bool runsOnMany(TBootCmd command)
{
    return command == bcGet || command == bcGetVersion || command == bcGetId || command == bcExtendedErase ||
           command == bcWriteMemory || command == bcGo;
}

} // namespace

std::optional<CliOptions> parseCliOptions(const std::vector<std::string>& args, std::string& error)
{
    CliOptions options;
    bool haveSerial = false;
    bool haveWifi = false;
    bool haveLocal = false;
    bool haveBaud = false;
    bool haveBootLines = false;
    std::optional<ImageKind> kind;
    std::optional<std::string> command;
    std::vector<std::string> operands;
    std::set<std::string> given; // the options that took a value
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> std::optional<std::string> {
            // Links may be repeated (one target each); another option given twice is a mistake.
            const bool repeatable = arg == "--port" || arg == "--wifi";
            if (!given.insert(arg).second && !repeatable) {
                error = arg + " is given twice";
                return std::nullopt;
            }
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        }
        if (arg == "--port") {
            auto v = value();
            if (!v)
                return std::nullopt;
            options.targets.push_back({true, *v, "", ""});
            haveSerial = true;
        } else if (arg == "--baud") {
            auto v = value();
            if (!v)
                return std::nullopt;
            if (!isDecimal(*v, 1, 100000000)) {
                error = "--baud needs a bit rate in decimal digits, not \"" + *v + "\"";
                return std::nullopt;
            }
            options.baud = *v;
            haveBaud = true;
        } else if (arg == "--boot-lines") {
            auto v = value();
            if (!v)
                return std::nullopt;
            std::string why;
            const auto wiring = parseBootLines(*v, why);
            if (!wiring) {
                error = "--boot-lines: " + why;
                return std::nullopt;
            }
            options.bootLines = *wiring;
            haveBootLines = true;
        } else if (arg == "--wifi") {
            auto v = value();
            if (!v)
                return std::nullopt;
            const auto module = moduleLink(*v);
            if (!module) {
                error = "--wifi needs IP:PORT with an IPv4 address and a port 1-65535, not \"" + *v + "\"";
                return std::nullopt;
            }
            options.targets.push_back(*module);
            haveWifi = true;
        } else if (arg == "--targets") {
            auto v = value();
            if (!v || !readTargets(*v, options.targets, error))
                return std::nullopt;
        } else if (arg == "--local-ip") {
            auto v = value();
            if (!v)
                return std::nullopt;
            if (!parseIpv4(*v)) {
                error = "--local-ip needs an IPv4 address, not \"" + *v + "\"";
                return std::nullopt;
            }
            options.localIP = *v;
            haveLocal = true;
        } else if (const auto flagged = kindFlag(arg)) {
            if (kind && *kind != *flagged) {
                error = "--hex, --bin, --elf and --srec exclude each other";
                return std::nullopt;
            }
            kind = flagged;
        } else if (arg == "--auto-start") {
            options.autoStart = true;
        } else if (arg == "--yes") {
            options.yes = true;
        } else if (arg == "--unprotect-read") {
            options.unprotectFirst = true;
        } else if (arg == "--pages" || arg == "--sectors") {
            if (given.count(arg == "--pages" ? "--sectors" : "--pages")) {
                error = "--pages and --sectors name the same thing: give one";
                return std::nullopt;
            }
            auto v = value();
            if (!v)
                return std::nullopt;
            const auto list = numberList(*v);
            if (!list) {
                error = arg + " needs numbers and ranges such as 0-7,12 (each up to 65535), not \"" + *v + "\"";
                return std::nullopt;
            }
            options.pages = *list;
        } else if (arg == "--no-verify") {
            options.verify = false;
        } else if (arg == "--address" || arg == "--length" || arg == "--go-address") {
            auto v = value();
            if (!v)
                return std::nullopt;
            const auto n = number32(*v);
            if (!n || (arg == "--length" && *n == 0)) {
                error = arg + " needs a number (decimal or 0x hex) up to 0xFFFFFFFF" +
                        (arg == "--length" ? " and above 0" : "") + ", not \"" + *v + "\"";
                return std::nullopt;
            }
            if (arg == "--address")
                options.address = *n;
            else if (arg == "--go-address")
                options.goAddress = *n;
            else
                options.readLength = *n;
        } else if (arg.rfind("-", 0) == 0 && arg.size() > 1) {
            error = "unknown option " + arg;
            return std::nullopt;
        } else if (!command) {
            command = arg;
        } else {
            operands.push_back(arg);
        }
    }
    haveSerial = std::any_of(options.targets.begin(), options.targets.end(), [](const TargetLink& t) { return t.isUart; });
    haveWifi = std::any_of(options.targets.begin(), options.targets.end(), [](const TargetLink& t) { return !t.isUart; });
    if (options.targets.empty()) {
        error = "choose a link: --port DEV or --wifi IP:PORT (several, or --targets FILE, for a batch)";
        return std::nullopt;
    }
    // A server's scheme with a malformed host or port is a mistake, not a device to look for.
    for (const TargetLink& t : options.targets)
        if (const auto fault = t.isUart ? networkPortNameFault(t.port) : std::nullopt) {
            error = VisibleText(t.port) + ": " + *fault;
            return std::nullopt;
        }
    if (const auto twice = sameTargetTwice(options.targets)) {
        error = *twice;
        return std::nullopt;
    }
    if (!haveWifi && haveLocal) {
        error = "--local-ip applies to --wifi only";
        return std::nullopt;
    }
    if (!haveSerial && haveBootLines) {
        error = "--boot-lines applies to --port only; a module drives BOOT0 and reset itself";
        return std::nullopt;
    }
    for (const TargetLink& t : options.targets) {
        const auto network = t.isUart ? parseNetworkPortName(t.port) : std::nullopt;
        if (!network || network->protocol != NetworkPortName::Protocol::RawTcp)
            continue;
        if (haveBootLines && !options.bootLines.none()) {
            error = "--boot-lines: a tcp:// port carries no modem lines";
            return std::nullopt;
        }
        if (haveBaud) {
            error = "--baud applies to serial ports; a tcp:// server sets its own line";
            return std::nullopt;
        }
    }
    if (!haveSerial && haveBaud) {
        error = "--baud applies to --port only; the module's UART rate is set in the module";
        return std::nullopt;
    }
    if (!command) {
        error = "no command given";
        return std::nullopt;
    }
    const auto found = commands.find(*command);
    if (found == commands.end()) {
        error = "unknown command \"" + *command + "\"";
        return std::nullopt;
    }
    const TargetLink& first = options.targets.front();
    options.isUart = first.isUart;
    options.port = first.port;
    options.remoteIP = first.remoteIP;
    options.remotePort = first.remotePort;
    options.command = found->second;
    if (options.targets.size() > 1 && !runsOnMany(options.command)) {
        error = *command + " takes one target; a batch runs get, version, id, erase, upload and go";
        return std::nullopt;
    }
    const bool upload = options.command == bcWriteMemory;
    const bool read = options.command == bcReadMemory;
    if ((upload || read) && operands.size() != 1) {
        error = *command + " needs exactly one FILE";
        return std::nullopt;
    }
    if (!upload && !read && !operands.empty()) {
        error = "only one command at a time (got \"" + *command + "\" and \"" + operands.front() + "\")";
        return std::nullopt;
    }
    if (!upload && (kind || options.autoStart || !options.verify)) {
        error = "--hex, --bin, --elf, --srec, --auto-start and --no-verify apply to upload only";
        return std::nullopt;
    }
    if (!read && options.readLength != 0) {
        error = "--length applies to read only";
        return std::nullopt;
    }
    const bool go = options.command == bcGo;
    if (options.address && !read && !upload && !go) {
        error = "--address applies to read, upload (of a raw image) and go";
        return std::nullopt;
    }
    if (options.goAddress && !(upload && options.autoStart)) {
        error = "--go-address applies to upload with --auto-start";
        return std::nullopt;
    }
    const bool protectWrite = options.command == bcWriteProtect;
    if (!options.pages.empty() && options.command != bcExtendedErase && !protectWrite) {
        error = "--pages and --sectors apply to erase and protect-write";
        return std::nullopt;
    }
    if (protectWrite && (options.pages.empty() || options.pages.size() > 255 || options.pages.back() > 255)) {
        error = "protect-write needs --sectors (or --pages): 1 to 255 numbers, each up to 255";
        return std::nullopt;
    }
    if (options.unprotectFirst && !upload) {
        error = "--unprotect-read applies to upload (the command unprotect-read does it alone)";
        return std::nullopt;
    }
    if (options.yes && options.command != bcReadoutUnprotect && !options.unprotectFirst) {
        error = "--yes applies to unprotect-read and upload --unprotect-read only";
        return std::nullopt;
    }
    if ((options.command == bcReadoutUnprotect || options.unprotectFirst) && !options.yes) {
        error = "unprotect-read erases the whole flash of the chip (read-out protection is lifted no other way): "
                "add --yes to go ahead";
        return std::nullopt;
    }
    // The bootloader's addresses end at 0xFFFFFFFF: a range past it is refused before any link opens.
    if (read && options.readLength != 0 &&
        uint64_t{options.address.value_or(FlashStart)} + options.readLength > 0x100000000ull) {
        char range[96];
        std::snprintf(range, sizeof range, "--length 0x%X from 0x%08X runs past the last address, 0xFFFFFFFF",
                      static_cast<unsigned>(options.readLength),
                      static_cast<unsigned>(options.address.value_or(FlashStart)));
        error = range;
        return std::nullopt;
    }
    if (read)
        options.readPath = operands.front();
    if (upload) {
        options.firmwarePath = operands.front();
        options.firmwareKind = kind ? *kind : imageKindOf(options.firmwarePath);
        if (options.address && options.firmwareKind != ImageKind::Bin) {
            error = "--address applies to raw images: HEX, ELF and S-record files keep their own addresses";
            return std::nullopt;
        }
    }
    if ((upload || go) && options.address && *options.address % 4 != 0) {
        error = "--address must be a multiple of 4 for " + *command;
        return std::nullopt;
    }
    return options;
}
