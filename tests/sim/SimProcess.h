#pragma once
#include "ChildProcess.h"

#include <cstdint>
#include <string>
#include <vector>

// stm32-sim serial, started for one test, with the path of its pseudo-terminal.
struct SerialSimProcess {
    explicit SerialSimProcess(const std::vector<std::string>& options);
    ChildProcess process;
    std::string ptyPath;
};

// stm32-sim wifi, started for one test and ready once constructed.
struct WifiSimProcess {
    WifiSimProcess(const std::string& ip, uint16_t dataPort, const std::string& kind,
                   const std::vector<std::string>& options = {});
    ChildProcess process;
};
