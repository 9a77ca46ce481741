#pragma once
#include "CommandRun.h"
#include "LinkSettings.h"
#include "SerialNumbers.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What a front end decides before a command run starts: the one place where the window,
// the command line and the benchmark turn their settings into a run.
struct RunSetup {
    TBootCmd command = bcNone;
    LinkSettings link;
    std::string firmwarePath;
    ImageKind firmwareKind = ImageKind::Hex;
    std::shared_ptr<const FirmwareImage> image; // read and accepted already (a batch); else the file is read
    uint32_t rawImageAddress = FlashStart;      // where a raw image goes
    uint32_t goAddress = FlashStart;            // where go jumps
    std::optional<uint32_t> autoStartAddress;   // where --auto-start jumps; unset: the image's first address
    bool autoStart = false;
    bool verify = true;
    bool verifyByReadBack = false; // verify reads back even where the chip offers its CRC
    bool changedOnly = false;      // upload: leave pages that hold the image already
    std::optional<uint32_t> readAddress; // read: unset, the flash start
    uint32_t readLength = 0;             // read: 0, to the end of the chip's flash
    std::vector<uint32_t> erasePages;    // erase: only these; empty, the whole flash
    std::vector<uint16_t> protectSectors;
    bool unprotectBeforeUpload = false;
    bool readUniqueId = false;                      // upload: read the chip's unique id before erasing
    std::optional<SerialNumberPlan> serialNumber;   // upload: write one after the verify
    int retries = 0; // tries after one that got no answer to the synchronisation or lost its link
};

void applySetup(CommandRun& run, const RunSetup& setup);
