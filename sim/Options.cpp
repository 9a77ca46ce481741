#include "Options.h"

#include "ChipShape.h"
#include "NumberText.h"

#include <algorithm>
#include <arpa/inet.h>
#include <functional>
#include <map>
#include <stdexcept>

namespace {
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

uint64_t numberIn(const std::string& option, const std::string& text, uint64_t min, uint64_t max)
{
    const auto value = parseNumber(text, max);
    if (!value || *value < min)
        throw UsageError(option + ": '" + text + "' is not a number from " + std::to_string(min) + " to " +
                         std::to_string(max));
    return *value;
}

class ArgReader {
public:
    explicit ArgReader(const std::vector<std::string>& args) : FArgs(args) {}
    bool done() const { return FNext >= FArgs.size(); }
    const std::string& next() { return FArgs[FNext++]; }
    const std::string& valueOf(const std::string& option)
    {
        if (done())
            throw UsageError(option + " needs a value");
        return next();
    }
    uint64_t numberOf(const std::string& option, uint64_t min, uint64_t max)
    {
        return numberIn(option, valueOf(option), min, max);
    }

private:
    const std::vector<std::string>& FArgs;
    size_t FNext = 0;
};

using Handler = std::function<void(SimOptions&, ArgReader&, const std::string&)>;

const std::map<std::string, Handler>& targetOptions()
{
    static const std::map<std::string, Handler> options{
        {"--chip", [](SimOptions& o, ArgReader& r, const std::string& n) {
             o.target.productId = static_cast<uint16_t>(r.numberOf(n, 0, 0xFFFF));
         }},
        {"--erase", [](SimOptions& o, ArgReader& r, const std::string& n) {
             const auto code = r.numberOf(n, 0, 0xFF);
             if (code != 0x43 && code != 0x44)
                 throw UsageError(n + " must be 0x43 or 0x44");
             o.target.eraseCommand = static_cast<uint8_t>(code);
         }},
        {"--flash-kb", [](SimOptions& o, ArgReader& r, const std::string& n) {
             o.target.flashSize = static_cast<uint32_t>(r.numberOf(n, 1, 16384) * 1024);
         }},
        {"--page-size", [](SimOptions& o, ArgReader& r, const std::string& n) {
             o.target.pageSize = static_cast<uint32_t>(r.numberOf(n, 4, 16384 * 1024));
         }},
        {"--baud", [](SimOptions& o, ArgReader& r, const std::string& n) {
             o.baud = static_cast<unsigned>(r.numberOf(n, 0, 10'000'000));
         }},
        {"--page-erase-ms", [](SimOptions& o, ArgReader& r, const std::string& n) {
             o.target.pageEraseTime = std::chrono::milliseconds(r.numberOf(n, 0, 60'000));
         }},
        {"--load", [](SimOptions& o, ArgReader& r, const std::string& n) { o.loadFile = r.valueOf(n); }},
        {"--dump", [](SimOptions& o, ArgReader& r, const std::string& n) { o.dumpFile = r.valueOf(n); }},
        {"--stats", [](SimOptions& o, ArgReader&, const std::string&) { o.stats = true; }},
        {"--auto-baud", [](SimOptions& o, ArgReader&, const std::string&) { o.autoBaud = true; }},
        {"--adapter-limit", [](SimOptions& o, ArgReader& r, const std::string& n) {
             o.adapterLimit = static_cast<unsigned>(r.numberOf(n, 1, 100'000'000));
         }},
        {"--adapter-noise", [](SimOptions& o, ArgReader& r, const std::string& n) {
             o.adapterNoise = static_cast<unsigned>(r.numberOf(n, 1, 100'000'000));
         }},
        {"--count", [](SimOptions& o, ArgReader& r, const std::string& n) {
             o.count = static_cast<unsigned>(r.numberOf(n, 1, 64));
         }},
        {"--strict-erase", [](SimOptions& o, ArgReader&, const std::string&) { o.target.strictErase = true; }},
        {"--rdp", [](SimOptions& o, ArgReader&, const std::string&) { o.target.readProtected = true; }},
        {"--unique-id", [](SimOptions& o, ArgReader& r, const std::string& n) {
             const std::string& text = r.valueOf(n);
             if (text.size() != 24 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                 throw UsageError(n + " needs 24 hex digits (bits 95 to 0), not '" + text + "'");
             // Written as the tool shows it: the highest word first.
             o.uniqueId = std::array<uint32_t, 3>{static_cast<uint32_t>(std::stoul(text.substr(16, 8), nullptr, 16)),
                                                  static_cast<uint32_t>(std::stoul(text.substr(8, 8), nullptr, 16)),
                                                  static_cast<uint32_t>(std::stoul(text.substr(0, 8), nullptr, 16))};
         }},
        {"--checksum", [](SimOptions& o, ArgReader&, const std::string&) { o.target.getChecksum = true; }},
        {"--usart", [](SimOptions& o, ArgReader& r, const std::string& n) {
             o.target.lineUsart = static_cast<size_t>(r.numberOf(n, 1, 4) - 1);
         }},
        {"--hw-watchdog", [](SimOptions& o, ArgReader& r, const std::string& n) {
             o.target.hardwareWatchdog = std::chrono::milliseconds(r.numberOf(n, 1, 60'000));
         }},
        {"--fault", [](SimOptions& o, ArgReader& r, const std::string& n) {
             if (auto error = o.faults.add(r.valueOf(n)))
                 throw UsageError(n + ": " + *error);
         }},
    };
    return options;
}

const std::map<std::string, Handler>& moduleOptions()
{
    static const std::map<std::string, Handler> options{
        {"--ip", [](SimOptions& o, ArgReader& r, const std::string& n) {
             const std::string& ip = r.valueOf(n);
             in_addr address{};
             if (::inet_pton(AF_INET, ip.c_str(), &address) != 1)
                 throw UsageError(n + ": '" + ip + "' is not an IPv4 address");
             o.module.ip = ip;
         }},
        {"--data-port", [](SimOptions& o, ArgReader& r, const std::string& n) {
             o.module.dataPort = static_cast<uint16_t>(r.numberOf(n, 1, 65535));
         }},
        {"--kind", [](SimOptions& o, ArgReader& r, const std::string& n) {
             const std::string& kind = r.valueOf(n);
             if (kind != "at" && kind != "esp")
                 throw UsageError(n + " must be 'at' or 'esp', not '" + kind + "'");
             o.module.kind = kind == "at" ? ModuleKind::At : ModuleKind::Esp;
         }},
        {"--name", [](SimOptions& o, ArgReader& r, const std::string& n) { o.module.name = r.valueOf(n); }},
        {"--access-word", [](SimOptions& o, ArgReader& r, const std::string& n) { o.module.accessWord = r.valueOf(n); }},
        {"--customer-id", [](SimOptions& o, ArgReader& r, const std::string& n) { o.module.customerId = r.valueOf(n); }},
        {"--trace", [](SimOptions& o, ArgReader&, const std::string&) { o.module.trace = true; }},
        {"--repeat-replies", [](SimOptions& o, ArgReader& r, const std::string& n) {
             // MS or MS/N
             const std::string value = r.valueOf(n);
             const size_t slash = value.find('/');
             o.module.repeatRepliesMs = static_cast<unsigned>(numberIn(n, value.substr(0, slash), 1, 10000));
             if (slash != std::string::npos)
                 o.module.repeatEvery = static_cast<unsigned>(numberIn(n, value.substr(slash + 1), 1, 1000));
         }},
        {"--search-address", [](SimOptions& o, ArgReader& r, const std::string& n) {
             const std::string value = r.valueOf(n);
             in_addr parsed{};
             if (::inet_pton(AF_INET, value.c_str(), &parsed) != 1)
                 throw UsageError(n + " needs an IPv4 address, not '" + value + "'");
             o.module.searchAddress = value;
         }},
        {"--module-fault", [](SimOptions& o, ArgReader& r, const std::string& n) {
             static const std::map<std::string, ModuleFault> faults = {{"fail-check", ModuleFault::FailCheck},
                                                                       {"reply-twice", ModuleFault::ReplyTwice},
                                                                       {"short-reply", ModuleFault::ShortReply},
                                                                       {"silent-check", ModuleFault::SilentCheck},
                                                                       {"flood", ModuleFault::Flood},
                                                                       {"slow-check", ModuleFault::SlowCheck}};
             const std::string value = r.valueOf(n);
             const auto found = faults.find(value);
             if (found == faults.end())
                 throw UsageError(n + " must be fail-check, reply-twice, short-reply, silent-check, flood or slow-check, "
                                      "not '" + value + "'");
             o.module.fault = found->second;
         }},
    };
    return options;
}

const std::map<std::string, Handler>& serialOptions()
{
    static const std::map<std::string, Handler> options{
        {"--boot-lines", [](SimOptions& o, ArgReader& r, const std::string& n) {
             std::string error;
             const auto wiring = parseBootLines(r.valueOf(n), error);
             if (!wiring)
                 throw UsageError(n + ": " + error);
             o.boardWiring = *wiring;
         }},
    };
    return options;
}

const std::map<std::string, Handler>& rfc2217Options()
{
    static const std::map<std::string, Handler> options{
        {"--boot-lines", serialOptions().at("--boot-lines")},
        {"--listen", [](SimOptions& o, ArgReader& r, const std::string& n) {
             const std::string& text = r.valueOf(n);
             const auto colon = text.rfind(':');
             in_addr address{};
             const std::string ip = text.substr(0, colon);
             const auto port = colon == std::string::npos ? std::nullopt : parseNumber(text.substr(colon + 1), 65535);
             if (!port || ::inet_pton(AF_INET, ip.c_str(), &address) != 1)
                 throw UsageError(n + ": '" + text + "' is not IPv4-ADDRESS:PORT");
             o.listenIp = ip;
             o.listenPort = static_cast<uint16_t>(*port);
         }},
    };
    return options;
}

const std::map<std::string, Handler>& frontOptions(FrontKind front)
{
    switch (front) {
    case FrontKind::Wifi: return moduleOptions();
    case FrontKind::Rfc2217: return rfc2217Options();
    case FrontKind::Serial: break;
    }
    return serialOptions();
}

const Handler* lookup(const std::map<std::string, Handler>& options, const std::string& name)
{
    const auto found = options.find(name);
    return found == options.end() ? nullptr : &found->second;
}

void checkModule(const std::vector<std::string>& seen, SimOptions& options)
{
    for (const char* required : {"--ip", "--data-port", "--kind"})
        if (std::find(seen.begin(), seen.end(), required) == seen.end())
            throw UsageError(std::string("wifi needs ") + required);
    if (options.module.name.empty())
        options.module.name = "SIM-" + options.module.ip.substr(options.module.ip.rfind('.') + 1);
}

SimOptions parse(const std::vector<std::string>& args)
{
    ArgReader reader(args);
    SimOptions options;
    const std::string front = reader.done() ? "" : reader.next();
    static const std::map<std::string, FrontKind> fronts = {
        {"serial", FrontKind::Serial}, {"wifi", FrontKind::Wifi}, {"rfc2217", FrontKind::Rfc2217}};
    if (!fronts.count(front))
        throw UsageError("first argument must be 'serial', 'wifi' or 'rfc2217'" +
                         (front.empty() ? "" : ", not '" + front + "'"));
    options.front = fronts.at(front);
    std::vector<std::string> seen;
    while (!reader.done()) {
        const std::string name = reader.next();
        const Handler* handler = lookup(targetOptions(), name);
        if (!handler)
            handler = lookup(frontOptions(options.front), name);
        if (!handler && lookup(moduleOptions(), name))
            throw UsageError(name + " is only for wifi");
        if (!handler && lookup(serialOptions(), name))
            throw UsageError(name + " is only for serial and rfc2217");
        if (!handler && lookup(rfc2217Options(), name))
            throw UsageError(name + " is only for rfc2217");
        if (!handler)
            throw UsageError("unknown option " + name);
        (*handler)(options, reader, name);
        seen.push_back(name);
    }
    const auto given = [&](const char* name) { return std::find(seen.begin(), seen.end(), name) != seen.end(); };
    if (auto error = shapeTarget(options.target, {given("--erase"), given("--flash-kb"), given("--page-size"),
                                                  given("--page-erase-ms")}))
        throw UsageError(*error);
    if (options.front == FrontKind::Wifi)
        checkModule(seen, options);
    if (options.front == FrontKind::Rfc2217 && !given("--listen"))
        throw UsageError("rfc2217 needs --listen IPv4-ADDRESS:PORT");
    return options;
}
}

CommandLine parseCommandLine(const std::vector<std::string>& args)
{
    CommandLine line;
    if (std::find(args.begin(), args.end(), "--help") != args.end() ||
        std::find(args.begin(), args.end(), "-h") != args.end()) {
        line.outcome = CommandLine::Outcome::Help;
        return line;
    }
    if (args.size() == 1 && args[0] == "--version") {
        line.outcome = CommandLine::Outcome::Version;
        return line;
    }
    try {
        line.options = parse(args);
    } catch (const UsageError& e) {
        line.outcome = CommandLine::Outcome::Error;
        line.error = e.what();
    }
    return line;
}

std::string usageText()
{
    return R"(Usage:
  stm32-sim serial [--boot-lines SPEC] [target options]
      Serves the target on a new pseudo-terminal; prints "PTY <path>" first.
      SIGUSR1 resets the target into its bootloader and prints "RESET".
      --boot-lines SPEC wires BOOT0 and reset to the modem lines as the tool's
      option of that name says (rts=boot0,dtr=!reset, a preset); the target then
      starts in its application, and a pseudo-terminal having no modem lines, a
      datagram channel stands in for them: "LINES 127.0.0.1:<port>" is printed,
      and "RTS 1", "DTR 0", ... sent there set the lines (answered "OK"). Each
      change prints "BOARD reset", "BOARD bootloader" or "BOARD application".
  stm32-sim rfc2217 --listen IP:PORT [--boot-lines SPEC] [target options]
      Serves the target behind a telnet server with serial port control
      (RFC 2217) on IP:PORT (port 0: any free one), one client at a time; prints
      "RFC2217 <ip>:<port>" first. The remote port starts at 9600 bit/s 8N1: the
      target hears the client only once it has set 8E1 (and --baud, if given).
      DTR and RTS drive the wiring of --boot-lines as on the serial front.
  stm32-sim wifi --ip 127.0.0.N --data-port P --kind at|esp [module options] [target options]
      Serves one Wi-Fi bridge module: target bytes on <ip>:P, commands on port 48899.
      Prints "MODULE <ip> <port> <kind>" when ready.
  stm32-sim --version
  SIGINT or SIGTERM ends any of them.

Module options:
  --name NAME          name in the search reply (default SIM-<last octet of ip>)
  --access-word W      search word (default QW-K74PLUMBORANGE)
  --customer-id C      AT+CID answer (default QSMOD)
  --trace              print "TRACE cmd|data <hex>" for every datagram received
  --repeat-replies MS[/N]  sends every (every Nth, counted from each reset) target
                       reply datagram again MS ms later, as a module or network
                       that repeats datagrams
  --module-fault F     fail-check (answers a search, not the access word sent to it
                       alone), reply-twice, short-reply (search reply of two fields),
                       silent-check (answers the access word, then ignores the AT
                       dialogue), flood (answers a search every 25 ms for 30 s),
                       slow-check (answers the access word sent to it alone and each
                       AT command 1.5 s late)
  --search-address IP  the address its search reply names (default its own), as a
                       host that points a search elsewhere would

Target options:
  --chip ID            product id for GET ID (default 0x413). A chip the device
                       table knows brings its flash layout (pages or sectors),
                       erase command, datasheet erase times, flash size register
                       and bootloader quirks (no mass erase, longest erase list);
                       the options below override them. Other ids get 2048-byte
                       pages that erase in no time.
  --erase 0x43|0x44    erase command offered
  --flash-kb N         flash size in KiB (default 512, or all of a smaller chip's;
                       a part of a chip has its first pages)
  --page-size N        uniform pages of N bytes instead of the chip's layout
  --baud N             pace the line, 11 bits per byte; 0 = no pacing (default 0)
  --page-erase-ms N    time to erase any page or sector
  --load FILE          initial flash contents, raw from the flash start
  --dump FILE          write the whole flash to FILE on exit
  --auto-baud          with --baud: the bootloader takes the client's rate (the
                       pseudo-terminal's or the RFC 2217 port's) from the 0x7F it
                       synchronises on, a program may set another, and bytes sent at
                       a rate 3 % off the target's arrive garbled
  --adapter-limit N    with --baud: the client's adapter garbles every byte at rates
                       above N bit/s
  --adapter-noise N    with --baud: at rates above N bit/s every 300th byte from the
                       client arrives garbled (a line that holds, but not well)
  --stats              print "STATS rx <bytes> tx <bytes> work-us <flash time> erased-pages
                       <pages and sectors erased>" on exit
  --count N            N targets at once (a batch to flash together), each its own
                       process with its own line: N "PTY" lines, or N modules on
                       consecutive addresses from --ip (names SIM-<octet>); --dump
                       FILE writes FILE.1 to FILE.N
  --strict-erase       NACK erase lists naming pages beyond the flash
  --rdp                start with read-out protection on (level 1): READ, WRITE,
                       ERASE, GO and WRITE (UN)PROTECT are refused until READOUT
                       UNPROTECT, which erases the whole flash. The protection
                       commands work as on a chip: write-protected pages refuse
                       writing and erasing, and the chip resets itself after each
  --unique-id HEX      the chip's 96-bit unique id as 24 hex digits, bits 95 to 0,
                       read at the address the device table gives for --chip
                       (default: made from the process id; with --count, target N
                       adds N - 1 to its lowest word)
  --checksum           GET lists GET CHECKSUM (0xA1) and the target answers it: the
                       CRC-32 of a range (address, size in 32-bit words, the CRC unit's
                       polynomial and initial value, each acknowledged), as the chip's
                       CRC unit computes it: an ACK once it is ready, the CRC high
                       byte first, the XOR of its four bytes
  --usart N            the line is on the Nth (from 1) of the USARTs the chip's
                       bootloader listens on (default 1); the others are enabled
                       and silent, as a bootloader may leave them
  --hw-watchdog MS     the option bytes start the independent watchdog: the chip
                       resets when it goes MS ms unrefreshed. The bootloader
                       refreshes it; a program it starts must
  --fault F            repeatable: silent, silent-after:N, sync-ignore:N,
                       nack:0xCC, mute:0xCC, nack-block:K, corrupt:0xADDR,
                       erase-ignored:N (page N acknowledged when erased, kept),
                       program-mute, program-corrupt:N, program-in-corrupt:N,
                       reset-to-application

GO into RAM runs the code the client wrote there on an emulated Cortex-M of the
chip's kind, with the chip's flash and RAM, its bootloader's USARTs (the line on one
of them), the watchdog's key register and the system reset, which starts the
bootloader again. GO into flash starts the application, which ignores the line.
)";
}
