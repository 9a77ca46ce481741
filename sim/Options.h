#pragma once
#include "BootLineWiring.h"
#include "FaultPlan.h"
#include "ModuleCommands.h"
#include "TargetConfig.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class FrontKind { Serial, Wifi, Rfc2217 };

struct ModuleOptions {
    std::string ip;
    uint16_t dataPort = 0;
    ModuleKind kind = ModuleKind::At;
    std::string name; // "SIM-<last octet of ip>" unless given
    std::string accessWord = "QW-K74PLUMBORANGE";
    std::string customerId = "QSMOD";
    bool trace = false;
    ModuleFault fault = ModuleFault::None;
    // Each data reply is sent again this late (a module or network that repeats
    // datagrams); 0: never. repeatEvery: only every Nth reply.
    unsigned repeatRepliesMs = 0;
    unsigned repeatEvery = 1;
    std::string searchAddress; // what its search reply names; empty: ip
};

struct SimOptions {
    FrontKind front = FrontKind::Serial;
    TargetConfig target;
    unsigned baud = 0;
    FaultPlan faults;
    // The unique id's words (bits 31:0 first); unset: made from the process id, so the
    // targets served at once differ.
    std::optional<std::array<uint32_t, 3>> uniqueId;
    std::string loadFile;
    std::string dumpFile;
    bool stats = false;
    bool autoBaud = false;
    unsigned adapterLimit = 0; // 0: none
    unsigned adapterNoise = 0; // 0: none
    unsigned count = 1; // targets served at once, each its own process (--dump FILE.1, ...)
    std::optional<BootLineWiring> boardWiring; // serial, rfc2217: BOOT0 and reset on the modem lines
    std::string listenIp;                      // rfc2217
    uint16_t listenPort = 0;                   // rfc2217; 0: any free port
    ModuleOptions module;
};

struct CommandLine {
    enum class Outcome { Run, Help, Version, Error };
    Outcome outcome = Outcome::Run;
    SimOptions options;
    std::string error; // names the option at fault
};

// The arguments after the program name.
CommandLine parseCommandLine(const std::vector<std::string>& args);
std::string usageText();
