#pragma once
#include "BootCmd.h"
#include "Chip.h"
#include "FirmwareImage.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// One erase exchange: what follows the erase command, and how long the chip may take.
struct EraseStep {
    std::vector<uint16_t> pages; // page or sector numbers; empty for a mass or global erase
    std::string frame;           // the list or the mass erase code, checksum included
    std::chrono::milliseconds longest{0}; // the datasheet's longest time for all of it
};

struct ErasePlan {
    std::string refusal; // why nothing may be erased; empty when the steps stand
    std::vector<EraseStep> steps;
};

// Exactly the pages the image's segments touch, in lists the bootloader takes.
// Refused when any of the image lies outside the chip's flash.
ErasePlan planImageErase(const Chip& chip, const FirmwareImage& image, Opcode command);

// The pages (or sectors) the image's segments touch, sorted; refusal says why none may be
// erased (the image lies partly outside the chip's flash).
std::vector<uint32_t> pagesTouchedBy(const Chip& chip, const FirmwareImage& image, std::string& refusal);

// Why an image may not go into a chip the device table does not know: empty when all
// of it lies where every such chip keeps its flash.
std::string outsideFlashArea(const FirmwareImage& image);

// The pages (or sectors) numbered, in lists the bootloader takes; refused when one is
// not on the chip. pages: sorted, without repeats.
ErasePlan planPagesErase(const Chip& chip, const std::vector<uint32_t>& pages, Opcode command);

// The whole flash: one mass (0x44) or global (0x43) erase where the bootloader takes
// it, else every page.
ErasePlan planFullErase(const Chip& chip, Opcode command);
