#pragma once
#include <array>
#include "DeviceTable.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

// One page or sector of a chip whose pages differ in size.
struct Sector {
    uint32_t size = 0;
    std::chrono::microseconds eraseTime{0};
};

// The simulated chip as the command line shapes it.
struct TargetConfig {
    uint16_t productId = 0x413;
    uint8_t eraseCommand = 0x44; // 0x43 (ERASE) or 0x44 (EXTENDED ERASE), the one GET offers
    uint32_t flashSize = 512 * 1024;
    uint32_t pageSize = 2048;
    std::chrono::milliseconds pageEraseTime{0};
    // A chip's own pages or sectors in address order; when empty the flash is
    // flashSize / pageSize pages that take pageEraseTime each.
    std::vector<Sector> sectors;
    bool massErase = true;                                  // false: mass, bank and global erase are refused
    std::optional<std::chrono::microseconds> massEraseTime; // unset: every page's time added up
    uint32_t largestEraseList = 0;                          // pages one erase command may name; 0: any number
    uint32_t flashSizeRegister = 0; // where READ MEMORY finds the flash size in KB (16 bits); 0: nowhere
    bool strictErase = false;       // pages beyond the flash are refused rather than skipped
    // Flash takes writes in units of this many bytes; a write off the unit is acknowledged
    // and dropped, as the bootloaders of newer families do.
    uint8_t programUnit = 4;
    uint8_t erasedByte = 0xFF; // what erased flash reads
    bool readProtected = false; // starts with read-out protection on (level 1)
    // The option byte area READ MEMORY reads, for the families whose layout the model
    // writes (F0/F1/F3 and F2/F4/F7); size 0: none.
    uint32_t optionBytesAddress = 0;
    uint32_t optionBytesSize = 0;
    uint8_t unprotectedRdp = 0xAA; // the F1 line takes 0xA5
    // Where READ MEMORY finds the unique id's words (bits 31:0, 63:32, 95:64); zero: nowhere.
    std::array<uint32_t, 3> uniqueIdWords{};
    // The unique id, its words in the same order: each target of a batch has its own.
    std::array<uint32_t, 3> uniqueId{};
    bool getChecksum = false;      // GET lists GET CHECKSUM (0xA1), as newer bootloaders do, and answers it
    // RAM as the bootloader reaches it; a program written there and started with GO runs.
    uint32_t ramStart = 0x20000000;
    uint32_t ramSize = 64 * 1024;
    // What such a program runs on: the chip's core, the USARTs its bootloader left enabled
    // (the line to the host on usarts[lineUsart]), the watchdog's key register.
    Devices::Core core = Devices::Core::M4;
    Devices::UsartLayout usartLayout = Devices::UsartLayout::StatusData;
    std::vector<uint32_t> usarts{0x40011000};
    size_t lineUsart = 0;
    uint32_t watchdogKey = 0x40003000;
    // The rate the bootloader synchronised at, as its baud rate register tells a program.
    unsigned lineBaud = 115200;
    // The flash controller such a program may erase and program through.
    Devices::FlashController flashController{};
    // The option bytes start the independent watchdog at reset: it resets the chip when
    // not refreshed for this long. The bootloader refreshes it; a program it starts must.
    std::optional<std::chrono::milliseconds> hardwareWatchdog;
    // Instructions such a program may run for one byte it receives before it is taken as
    // run away: half a second of the simulated core's time (the check program's CRC of
    // its largest piece takes an eighth of that).
    uint64_t programBudget = 12'000'000;
};
