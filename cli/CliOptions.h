#pragma once
#include "BootCmd.h"

#include <optional>
#include <string>
#include <vector>

// What the command line asked for.
struct CliOptions {
    bool help = false;
    bool isUart = true;
    std::string port;
    std::string baud = "115200";
    std::string remoteIP;
    std::string remotePort;
    std::string localIP = "0.0.0.0";
    TBootCmd command = bcNone;
    std::string firmwarePath;
    bool firmwareIsHex = true;
    bool autoStart = false;
};

namespace ExitCode {
constexpr int Success = 0;
constexpr int TargetFailed = 1;
constexpr int Usage = 2;
constexpr int LinkFailed = 3;
constexpr int FileRefused = 4;
}

// Parses argv (without the program name); on a usage error returns nothing and sets error.
std::optional<CliOptions> parseCliOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const cliUsage;
