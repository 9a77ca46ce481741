#pragma once
#include <chrono>
#include <cstdint>

// The simulated chip as the command line shapes it.
struct TargetConfig {
    uint16_t productId = 0x413;
    uint8_t eraseCommand = 0x44; // 0x43 (ERASE) or 0x44 (EXTENDED ERASE), the one GET offers
    uint32_t flashSize = 512 * 1024;
    uint32_t pageSize = 2048;
    std::chrono::milliseconds pageEraseTime{0};
    bool strictErase = false; // pages beyond the flash are refused rather than skipped
};
