#pragma once
#include "DeviceTable.h"
#include "FirmwareImage.h"
#include "FlasherFrames.h"

#include <cstdint>
#include <vector>

// The ordered frames that put an image into the pages it touches through the flasher.
// The image's first page (its vector table) is erased first and written last, so that a
// chip whose upload broke off holds no table pointing into half an image. Each other
// page is erased just before its data, so that its erase runs while that data arrives.
// Data of the erased byte alone is not sent. With compression each frame is an LZ4 block
// whose matches may reach back into flash the chip holds by the time it decodes it
// (pages erased and written before it, and pages kept as they are), where that shrinks it.
struct FlasherPlanInput {
    const FirmwareImage* image = nullptr; // padded to the chip's programming unit
    std::vector<Devices::Page> pages;     // the chip's, in address order
    std::vector<uint32_t> rewrite;        // indices of the pages to erase and write, ascending
    std::vector<uint32_t> kept;           // indices of pages that hold the image already
    Devices::FlashStyle style = Devices::FlashStyle::None;
    uint8_t erasedByte = 0xFF;
    uint32_t frameBytes = 2048;
    bool compress = true;
};

struct FlasherPlan {
    std::vector<FlasherFrames::Frame> frames; // sequence numbers from 0
    uint64_t dataBytes = 0;                   // image bytes the data frames carry, decoded
    uint64_t sentBytes = 0;                   // their payloads as sent
};

FlasherPlan planFlasherFrames(const FlasherPlanInput& input);

// Whether this build compresses frames (the Windows build has no LZ4 library).
bool flasherCompresses();
