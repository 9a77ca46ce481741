#pragma once
#include "BootCmd.h"
#include "RunOperation.h"
#include "BootLineWiring.h"
#include "ImageKind.h"
#include "RunSetup.h"
#include "SerialNumberFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One target's link: a port (device, tcp:// or rfc2217://) or a bridge module.
struct TargetLink {
    bool isPort = true;
    std::string port;
    std::string remoteIp;
    std::string remotePort;
    std::string name() const { return isPort ? port : remoteIp + ":" + remotePort; }
    bool operator==(const TargetLink&) const = default;
};

// What the command line asked for.
struct CliOptions {
    // What reaches the engine as it is (verify, changed only, retries, ...): the option
    // table's rows set it, and each target's run starts from it.
    RunSetup run;
    bool help = false;
    bool isPort = true;
    std::string port;
    std::string baud = "115200";
    BootLineWiring bootLines;
    std::string remoteIp;
    std::string remotePort;
    std::string localIp = "0.0.0.0";
    RunOperation command = RunOperation::None;
    std::string firmwarePath;
    ImageKind firmwareKind = ImageKind::Hex;
    // read: the file the memory goes to (what to read: address below, run.readLength).
    std::string readPath;
    // read: the first address; upload: where a raw image goes; go: where to jump.
    std::optional<uint32_t> address;
    std::optional<uint32_t> goAddress; // upload --auto-start: where to jump
    // erase: only these pages or sectors; protect-write: the sectors to protect.
    std::vector<uint32_t> pages;
    bool yes = false; // unprotect-read: the whole flash may be erased
    std::string recordPath; // upload: the record file each target's run is appended to; empty: none
    // upload: a serial number from the counter file at this address, after the verify.
    std::optional<uint32_t> serialAddress;
    std::string serialCounterPath;
    SerialNumberFormat serialFormat;
    bool serialFormatGiven = false; // a database counter has a format of its own
    // upload: the station database (a libpq connection string) the records and the
    // numbers of serialCounterName go to, instead of files; this station's name there;
    // the file records wait in while the database is away (empty: the default).
    std::string stationDatabase;
    std::string stationName;
    std::string serialCounterName;
    std::string spoolPath;
    bool reserialise = false; // a board the record file numbered before gets a new number
    // Every target, in the order given; the link fields above are the first one's.
    std::vector<TargetLink> targets;
};

namespace ExitCode {
constexpr int Success = 0;
constexpr int TargetFailed = 1;
constexpr int Usage = 2;
constexpr int LinkFailed = 3;
constexpr int FileRefused = 4; // also: the read-back, record or counter file cannot be used
}

// Parses argv (without the program name); on a usage error returns nothing and sets error.
std::optional<CliOptions> parseCliOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const cliUsage;
