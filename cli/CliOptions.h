#pragma once
#include "BootCmd.h"
#include "RunOperation.h"
#include "BootLineWiring.h"
#include "ImageKind.h"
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
    bool autoStart = false;
    bool verify = true;
    bool verifyByReadBack = false; // upload: verify by reading back even where the chip offers its CRC
    bool changedOnly = false;      // upload: leave pages (sectors) that hold the image already
    // read: the file the memory goes to, and what to read (default: the whole flash).
    std::string readPath;
    uint32_t readLength = 0;
    // read: the first address; upload: where a raw image goes; go: where to jump.
    std::optional<uint32_t> address;
    std::optional<uint32_t> goAddress; // upload --auto-start: where to jump
    // erase: only these pages or sectors; protect-write: the sectors to protect.
    std::vector<uint32_t> pages;
    bool yes = false; // unprotect-read: the whole flash may be erased
    bool unprotectFirst = false; // upload: lift read-out protection first (needs yes)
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
    int retries = 0; // tries after one that got no answer or lost its link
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
