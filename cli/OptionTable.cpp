#include "OptionTable.h"

#include "Ipv4Text.h"
#include "OptionValues.h"
#include "PgConnection.h"
#include "RecordFile.h"

#include <algorithm>
#include <map>

namespace {

std::string quoted(const std::string& value) { return "\"" + value + "\""; }

Refusal readAddress(uint32_t& into, const std::string& name, const std::string& value, bool aboveZero)
{
    const auto number = number32(value);
    if (!number || (aboveZero && *number == 0))
        return name + " needs a number (decimal or 0x hex) up to 0xFFFFFFFF" + (aboveZero ? " and above 0" : "") +
               ", not " + quoted(value);
    into = *number;
    return std::nullopt;
}

Refusal readOptionalAddress(std::optional<uint32_t>& into, const std::string& name, const std::string& value)
{
    uint32_t number = 0;
    if (auto refusal = readAddress(number, name, value, false))
        return refusal;
    into = number;
    return std::nullopt;
}

const char* const serialCompanions =
    "--serial-from, --serial-counter, --serial-format and --reserialise apply to upload with --serial-at";

const char* const stationCompanions = "--station-name and --spool apply to upload with --station";

const char* const uploadOnly = "--hex, --bin, --elf, --srec, --auto-start and --no-verify apply to upload only";

// Records are appended to the record file: one that is also the image, the counter or a
// list of targets (under any name) would have JSON written into it.
Refusal recordFileShared(const OptionsRead& r)
{
    std::vector<std::pair<std::string, std::string>> others;
    if (!r.operands.empty())
        others.emplace_back("the image", r.operands.front());
    others.emplace_back("the serial number counter", r.options.serialCounterPath);
    for (const std::string& list : r.targetsFiles)
        others.emplace_back("the list of targets", list);
    if (const auto shared = RecordFile::sharedWith(r.options.recordPath, others))
        return "--record " + *shared;
    return std::nullopt;
}

std::vector<CliOption> makeTable()
{
    using Read = OptionsRead;
    using V = const std::string&;
    return {
        // Links: every command takes them (checkLinks holds them to the links given).
        {.names = {"--port"}, .valueName = "DEV", .repeatable = true,
         .read = [](Read& r, V, V value) -> Refusal {
             r.options.targets.push_back({true, value, "", ""});
             return std::nullopt;
         }},
        {.names = {"--baud"}, .valueName = "N",
         .read = [](Read& r, V, V value) -> Refusal {
             if (!isDecimal(value, 1, 100000000))
                 return "--baud needs a bit rate in decimal digits, not " + quoted(value);
             r.options.baud = value;
             return std::nullopt;
         }},
        {.names = {"--boot-lines"}, .valueName = "SPEC",
         .read = [](Read& r, V, V value) -> Refusal {
             std::string why;
             const auto wiring = parseBootLines(value, why);
             if (!wiring)
                 return "--boot-lines: " + why;
             r.options.bootLines = *wiring;
             return std::nullopt;
         }},
        {.names = {"--wifi"}, .valueName = "IP:PORT", .repeatable = true,
         .read = [](Read& r, V, V value) -> Refusal {
             const auto module = moduleLink(value);
             if (!module)
                 return "--wifi needs IP:PORT with an IPv4 address and a port 1-65535, not " + quoted(value);
             r.options.targets.push_back(*module);
             return std::nullopt;
         }},
        {.names = {"--local-ip"}, .valueName = "ADDR",
         .read = [](Read& r, V, V value) -> Refusal {
             if (!parseIpv4(value))
                 return "--local-ip needs an IPv4 address, not " + quoted(value);
             r.options.localIp = value;
             return std::nullopt;
         }},
        {.names = {"--targets"}, .valueName = "FILE",
         .read = [](Read& r, V, V value) -> Refusal {
             std::string error;
             if (!readTargets(value, r.options.targets, error))
                 return error;
             r.targetsFiles.push_back(value);
             return std::nullopt;
         }},
        {.names = {"--help", "-h"},
         .read = [](Read& r, V, V) -> Refusal {
             r.options.help = true;
             return std::nullopt;
         }},
        // upload
        {.names = {"--hex", "--bin", "--elf", "--srec"}, .commands = {RunOperation::Upload}, .misplaced = uploadOnly,
         .conflict = "--hex, --bin, --elf and --srec exclude each other",
         .read = [](Read& r, V name, V) -> Refusal {
             static const std::map<std::string, ImageKind> kinds = {
                 {"--hex", ImageKind::Hex}, {"--bin", ImageKind::Bin}, {"--elf", ImageKind::Elf},
                 {"--srec", ImageKind::Srec}};
             r.kind = kinds.at(name);
             return std::nullopt;
         }},
        {.names = {"--auto-start"}, .commands = {RunOperation::Upload}, .misplaced = uploadOnly,
         .read = [](Read& r, V, V) -> Refusal {
             r.options.run.autoStart = true;
             return std::nullopt;
         }},
        {.names = {"--no-verify"}, .commands = {RunOperation::Upload}, .misplaced = uploadOnly,
         .read = [](Read& r, V, V) -> Refusal {
             r.options.run.verify = false;
             return std::nullopt;
         }},
        {.names = {"--verify", "--verify=readback"}, .commands = {RunOperation::Upload},
         .misplaced = "--verify and --verify=readback apply to upload only",
         .conflict = "--verify and --verify=readback name two ways to verify: give one",
         .read = [](Read& r, V name, V) -> Refusal {
             r.options.run.verifyByReadBack = name == "--verify=readback";
             return std::nullopt;
         },
         .neededBy = [](const Read& r, RunOperation) -> Refusal {
             if (r.gave("--no-verify") && (r.gave("--verify") || r.gave("--verify=readback")))
                 return "--no-verify and --verify exclude each other";
             return std::nullopt;
         }},
        {.names = {"--changed-only"}, .commands = {RunOperation::Upload}, .misplaced = "--changed-only applies to upload only",
         .read = [](Read& r, V, V) -> Refusal {
             r.options.run.changedOnly = true;
             return std::nullopt;
         }},
        {.names = {"--no-flasher"}, .commands = {RunOperation::Upload}, .misplaced = "--no-flasher applies to upload only",
         .read = [](Read& r, V, V) -> Refusal {
             r.options.run.flasher = false;
             return std::nullopt;
         }},
        {.names = {"--max-baud"}, .valueName = "N", .commands = {RunOperation::Upload},
         .misplaced = "--max-baud applies to upload only",
         .read = [](Read& r, V, V value) -> Refusal {
             if (!isDecimal(value, 1, 100000000))
                 return "--max-baud needs a bit rate in decimal digits, not " + quoted(value);
             r.options.run.maxBaud = static_cast<uint32_t>(std::stoul(std::string(value)));
             return std::nullopt;
         },
         .neededBy = [](const Read& r, RunOperation) -> Refusal {
             if (r.gave("--no-flasher") && r.gave("--max-baud"))
                 return "--no-flasher and --max-baud exclude each other";
             return std::nullopt;
         }},
        {.names = {"--length"}, .valueName = "N", .commands = {RunOperation::Read},
         .misplaced = "--length applies to read only",
         .read = [](Read& r, V name, V value) { return readAddress(r.options.run.readLength, name, value, true); }},
        {.names = {"--address"}, .valueName = "A", .commands = {RunOperation::Read, RunOperation::Upload, RunOperation::Go},
         .misplaced = "--address applies to read, upload (of a raw image) and go",
         .read = [](Read& r, V name, V value) { return readOptionalAddress(r.options.address, name, value); }},
        {.names = {"--go-address"}, .valueName = "A", .commands = {RunOperation::Upload}, .companion = "--auto-start",
         .misplaced = "--go-address applies to upload with --auto-start",
         .read = [](Read& r, V name, V value) { return readOptionalAddress(r.options.goAddress, name, value); }},
        {.names = {"--pages", "--sectors"}, .valueName = "L", .commands = {RunOperation::Erase, RunOperation::WriteProtect},
         .misplaced = "--pages and --sectors apply to erase and protect-write",
         .conflict = "--pages and --sectors name the same thing: give one",
         .read = [](Read& r, V name, V value) -> Refusal {
             const auto list = numberList(value);
             if (!list)
                 return name + " needs numbers and ranges such as 0-7,12 (each up to 65535), not " + quoted(value);
             r.options.pages = *list;
             return std::nullopt;
         },
         .neededBy = [](const Read& r, RunOperation command) -> Refusal {
             const auto& pages = r.options.pages;
             if (command == RunOperation::WriteProtect && (pages.empty() || pages.size() > 255 || pages.back() > 255))
                 return "protect-write needs --sectors (or --pages): 1 to 255 numbers, each up to 255";
             return std::nullopt;
         }},
        {.names = {"--unprotect-read"}, .commands = {RunOperation::Upload},
         .misplaced = "--unprotect-read applies to upload (the command unprotect-read does it alone)",
         .read = [](Read& r, V, V) -> Refusal {
             r.options.run.unprotectBeforeUpload = true;
             return std::nullopt;
         }},
        {.names = {"--yes"}, .commands = {RunOperation::ReadoutUnprotect, RunOperation::Upload}, .companion = "--unprotect-read",
         .misplaced = "--yes applies to unprotect-read and upload --unprotect-read only",
         .read = [](Read& r, V, V) -> Refusal {
             r.options.yes = true;
             return std::nullopt;
         },
         .neededBy = [](const Read& r, RunOperation command) -> Refusal {
             if ((command == RunOperation::ReadoutUnprotect || r.options.run.unprotectBeforeUpload) && !r.options.yes)
                 return "unprotect-read erases the whole flash of the chip (read-out protection is lifted no other "
                        "way): add --yes to go ahead";
             return std::nullopt;
         }},
        // A production station's upload: a record of every board, serial numbers, tries again.
        {.names = {"--record"}, .valueName = "FILE", .commands = {RunOperation::Upload},
         .misplaced = "--record applies to upload",
         .read = [](Read& r, V, V value) -> Refusal {
             if (value.empty())
                 return "--record needs a file name";
             r.options.recordPath = value;
             return std::nullopt;
         },
         .neededBy = [](const Read& r, RunOperation command) -> Refusal {
             if (!r.gave("--record") || command != RunOperation::Upload)
                 return std::nullopt;
             return recordFileShared(r);
         }},
        {.names = {"--serial-at"}, .valueName = "ADDR", .commands = {RunOperation::Upload},
         .misplaced = "--serial-at applies to upload",
         .read = [](Read& r, V name, V value) { return readOptionalAddress(r.options.serialAddress, name, value); },
         .neededBy = [](const Read& r, RunOperation) -> Refusal {
             if (!r.gave("--serial-at"))
                 return std::nullopt;
             if (!r.gave("--serial-from") && !r.gave("--serial-counter"))
                 return "--serial-at needs --serial-from FILE or --serial-counter NAME, the counter the numbers come from";
             if (!r.options.run.verify)
                 return "--serial-at writes the number once the image is verified: it cannot go with --no-verify";
             return std::nullopt;
         }},
        {.names = {"--serial-from"}, .valueName = "FILE", .commands = {RunOperation::Upload}, .companion = "--serial-at",
         .misplaced = serialCompanions,
         .read = [](Read& r, V, V value) -> Refusal {
             if (value.empty())
                 return "--serial-from needs a file name";
             r.options.serialCounterPath = value;
             return std::nullopt;
         }},
        {.names = {"--serial-counter"}, .valueName = "NAME", .commands = {RunOperation::Upload}, .companion = "--serial-at",
         .misplaced = serialCompanions,
         .read = [](Read& r, V, V value) -> Refusal {
             if (value.empty())
                 return "--serial-counter needs a counter's name";
             r.options.serialCounterName = value;
             return std::nullopt;
         },
         .neededBy = [](const Read& r, RunOperation) -> Refusal {
             if (!r.gave("--serial-counter"))
                 return std::nullopt;
             if (r.gave("--serial-from"))
                 return "--serial-counter and --serial-from name two counters: give one";
             if (!r.gave("--station"))
                 return "--serial-counter NAME is a counter of the station database: it needs --station";
             return std::nullopt;
         }},
        {.names = {"--serial-format"}, .valueName = "FMT", .commands = {RunOperation::Upload}, .companion = "--serial-at",
         .misplaced = serialCompanions,
         .read = [](Read& r, V, V value) -> Refusal {
             const auto format = SerialNumberFormat::parse(value);
             if (!format)
                 return "--serial-format needs u32le or ascii:N (N digits, 1 to 20), not " + quoted(value);
             r.options.serialFormat = *format;
             r.options.serialFormatGiven = true;
             return std::nullopt;
         }},
        {.names = {"--reserialise"}, .commands = {RunOperation::Upload}, .companion = "--serial-at",
         .misplaced = serialCompanions,
         .read = [](Read& r, V, V) -> Refusal {
             r.options.reserialise = true;
             return std::nullopt;
         }},
        {.names = {"--station"}, .valueName = "URI", .commands = {RunOperation::Upload},
         .misplaced = "--station applies to upload",
         .read = [](Read& r, V, V value) -> Refusal {
             r.options.stationDatabase = value;
             return std::nullopt;
         },
         .neededBy = [](const Read& r, RunOperation) -> Refusal {
             if (!r.gave("--station"))
                 return std::nullopt;
             if (std::string error; !readConnectionString(r.options.stationDatabase, error))
                 return "--station: " + error;
             if (r.gave("--record"))
                 return "--station and --record name two places for the records: give one";
             return std::nullopt;
         }},
        {.names = {"--station-name"}, .valueName = "NAME", .commands = {RunOperation::Upload}, .companion = "--station",
         .misplaced = stationCompanions,
         .read = [](Read& r, V, V value) -> Refusal {
             if (value.empty())
                 return "--station-name needs a name";
             r.options.stationName = value;
             return std::nullopt;
         }},
        {.names = {"--spool"}, .valueName = "FILE", .commands = {RunOperation::Upload}, .companion = "--station",
         .misplaced = stationCompanions,
         .read = [](Read& r, V, V value) -> Refusal {
             if (value.empty())
                 return "--spool needs a file name";
             r.options.spoolPath = value;
             return std::nullopt;
         }},
        {.names = {"--retries"}, .valueName = "N",
         .commands = {RunOperation::Get, RunOperation::GetVersion, RunOperation::GetId, RunOperation::Erase, RunOperation::Upload, RunOperation::Go},
         .misplaced = "--retries applies to get, version, id, erase, upload and go",
         .read = [](Read& r, V, V value) -> Refusal {
             if (!isDecimal(value, 0, 100))
                 return "--retries needs a number from 0 to 100, not " + quoted(value);
             r.options.run.retries = std::stoi(value);
             return std::nullopt;
         }},
    };
}

} // namespace

const std::vector<CliCommand>& cliCommands()
{
    static const std::vector<CliCommand> commands = {
        {"get", RunOperation::Get},
        {"version", RunOperation::GetVersion},
        {"id", RunOperation::GetId},
        {"erase", RunOperation::Erase},
        {"go", RunOperation::Go},
        {"reset", RunOperation::HardReset},
        {"boot0-high", RunOperation::Boot0High},
        {"boot0-low", RunOperation::Boot0Low},
        {"upload", RunOperation::Upload},
        {"read", RunOperation::Read},
        {"protect-read", RunOperation::ReadoutProtect},
        {"unprotect-read", RunOperation::ReadoutUnprotect},
        {"protect-write", RunOperation::WriteProtect},
        {"unprotect-write", RunOperation::WriteUnprotect},
        {"option-bytes", RunOperation::ReadOptionBytes},
    };
    return commands;
}

const CliCommand* findCliCommand(const std::string& name)
{
    const auto& commands = cliCommands();
    const auto found =
        std::find_if(commands.begin(), commands.end(), [&](const CliCommand& c) { return name == c.name; });
    return found == commands.end() ? nullptr : &*found;
}

bool CliOption::takenBy(RunOperation command) const
{
    return commands.empty() || std::find(commands.begin(), commands.end(), command) != commands.end();
}

const std::vector<CliOption>& cliOptionTable()
{
    static const std::vector<CliOption> table = makeTable();
    return table;
}

const CliOption* findCliOption(const std::string& name)
{
    for (const CliOption& option : cliOptionTable())
        if (std::find(option.names.begin(), option.names.end(), name) != option.names.end())
            return &option;
    return nullptr;
}
