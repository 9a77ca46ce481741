#pragma once
#include "BoardGate.h"
#include "BootCmd.h"
#include "BootTiming.h"
#include "FirmwareImage.h"
#include "ImageKind.h"
#include "LinkSettings.h"
#include "RunOperation.h"
#include "SerialNumbers.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What a front end decides before a command run starts: the one place where the window,
// the command line and the benchmark turn their settings into a run, and what the run reads.
struct RunSetup {
    RunOperation command = RunOperation::None;
    LinkSettings link;
    std::string firmwarePath;
    ImageKind firmwareKind = ImageKind::Hex;
    // Read and accepted already (targets flashed together share it); the file settings
    // above are then not read.
    std::shared_ptr<const FirmwareImage> image;
    uint32_t rawImageAddress = FlashStart;    // where a raw image goes
    uint32_t goAddress = FlashStart;          // where go jumps
    std::optional<uint32_t> autoStartAddress; // where --auto-start jumps; unset: the image's first address
    bool autoStart = false;                   // GO after a complete upload
    // Verify what an upload wrote, by the fastest honest way the chip offers (its CRC,
    // else reading it back).
    bool verify = true;
    bool verifyByReadBack = false; // verify reads back even where the chip offers its CRC
    // Upload: pages (or sectors) whose CRC says they already hold the image are neither
    // erased nor written.
    bool changedOnly = false;
    // Upload: write through the flasher in the chip's RAM where the chip allows it.
    bool flasher = true;
    // The highest bit rate the flasher may move the line to; 0: any the ladder has.
    uint32_t maxBaud = 0;
    // Read: from readAddress (unset: the flash start) for readLength bytes (0: to the end
    // of the flash, which needs a chip the device table knows).
    std::optional<uint32_t> readAddress;
    uint32_t readLength = 0;
    // Erase: these pages (or sectors) only, on a chip the device table knows; sorted,
    // without repeats. Empty: the whole flash.
    std::vector<uint32_t> erasePages;
    std::vector<uint16_t> protectSectors; // write protection: each below 256
    // Upload: lift read-out protection first (erasing the whole flash), and go on in the
    // same run where the link can reset the chip back into its bootloader.
    bool unprotectBeforeUpload = false;
    // Upload: read the chip's unique id before erasing (where the device table knows its
    // place), for boardIdentified.
    bool readUniqueId = false;
    // Upload: asked once the board is identified, before the erase; a board it refuses
    // is left as it was.
    std::shared_ptr<BoardGate> boardGate;
    // Upload: write a serial number after the verify; a board the numbers refuse, or a
    // place that is not free, is refused before the erase.
    std::optional<SerialNumberPlan> serialNumber;
    // Tries after one that got no answer to the synchronisation or lost its link (never
    // once the board holds a serial number); each one resets the board again.
    int retries = 0;
    BootTiming timing;
};
