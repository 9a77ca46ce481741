#include "ErasePlan.h"

#include "BootFrames.h"

#include <algorithm>
#include <cstdio>

namespace {

// 0x43 names a page in one byte and counts pages less one in one byte, 0xFF being
// the global erase: 255 pages below 256 at most.
constexpr size_t largest43List = 255;
constexpr uint32_t largest43Page = 0xFF;
// 0x44 counts from 0xFFF0 upward are special erase codes.
constexpr uint32_t largest44Page = 0xFFEF;

std::chrono::milliseconds longestOf(uint64_t us) { return std::chrono::milliseconds((us + 999) / 1000); }

std::string hex8(uint64_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

std::string flashText(const Chip& chip)
{
    return "the " + std::to_string(chip.flashKb()) + " KB flash of " + std::string(chip.info->name) + " (" +
           hex8(chip.flashStart()) + " to " + hex8(chip.flashEnd()) + ")";
}

ErasePlan refuse(std::string reason)
{
    ErasePlan plan;
    plan.refusal = std::move(reason);
    return plan;
}

// The pages in lists of at most the size the bootloader takes.
ErasePlan listsOf(const Chip& chip, const std::vector<uint32_t>& pages, Opcode command)
{
    const bool standard = command == Opcode::Erase;
    const uint32_t highest = standard ? largest43Page : largest44Page;
    if (!pages.empty() && pages.back() > highest)
        return refuse("page " + std::to_string(pages.back()) + " of " + std::string(chip.info->name) +
                      " cannot be named by the erase command 0x" + (standard ? "43" : "44"));
    size_t perList = chip.info->largestEraseList;
    if (standard)
        perList = std::min(perList, largest43List);
    ErasePlan plan;
    for (size_t first = 0; first < pages.size(); first += perList) {
        EraseStep step;
        uint64_t us = 0;
        for (size_t i = first; i < std::min(pages.size(), first + perList); ++i) {
            step.pages.push_back(static_cast<uint16_t>(pages[i]));
            us += chip.pages[pages[i]].erase.maxUs;
        }
        step.frame = standard ? BootFrames::pageList43(step.pages) : BootFrames::pageList44(step.pages);
        step.longest = longestOf(us);
        plan.steps.push_back(std::move(step));
    }
    return plan;
}

} // namespace

std::vector<uint32_t> pagesTouchedBy(const Chip& chip, const FirmwareImage& image, std::string& refusal)
{
    std::vector<uint32_t> touched;
    for (const ImageSegment& segment : image.segments) {
        if (segment.address < chip.flashStart() || segment.end() > chip.flashEnd()) {
            refusal = "the image holds data from " + hex8(segment.address) + " to " + hex8(segment.end()) +
                      ", outside " + flashText(chip);
            return {};
        }
        // First page that ends after the segment starts, then every page that starts before it ends.
        auto page = std::upper_bound(chip.pages.begin(), chip.pages.end(), segment.address,
                                     [](uint32_t address, const Devices::Page& p) {
                                         return address < uint64_t{p.address} + p.size;
                                     });
        for (; page != chip.pages.end() && page->address < segment.end(); ++page)
            touched.push_back(static_cast<uint32_t>(page - chip.pages.begin()));
    }
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    return touched;
}

ErasePlan planImageErase(const Chip& chip, const FirmwareImage& image, Opcode command)
{
    std::string refusal;
    const std::vector<uint32_t> touched = pagesTouchedBy(chip, image, refusal);
    if (!refusal.empty())
        return refuse(refusal);
    return listsOf(chip, touched, command);
}

std::string outsideFlashArea(const FirmwareImage& image)
{
    // From the flash start to the end of the largest flash the table knows: option bytes,
    // OTP and system memory lie beyond it, and a blind write there can lock a chip for good.
    constexpr uint32_t areaStart = FlashStart;
    uint64_t areaEnd = areaStart;
    for (const Devices::DeviceInfo& device : Devices::deviceTable())
        if (device.flash.start == areaStart)
            areaEnd = std::max<uint64_t>(areaEnd, device.flash.end);
    for (const ImageSegment& segment : image.segments)
        if (segment.address < areaStart || segment.end() > areaEnd)
            return "the image holds data from " + hex8(segment.address) + " to " + hex8(segment.end()) +
                   ", outside the flash area of a chip missing from the device table (" + hex8(areaStart) + " to " +
                   hex8(areaEnd) + ")";
    return {};
}

ErasePlan planPagesErase(const Chip& chip, const std::vector<uint32_t>& pages, Opcode command)
{
    if (!pages.empty() && pages.back() >= chip.pages.size())
        return refuse("page " + std::to_string(pages.back()) + " is not on " + flashText(chip) + ", which has pages 0 to " +
                      std::to_string(chip.pages.size() - 1));
    return listsOf(chip, pages, command);
}

ErasePlan planFullErase(const Chip& chip, Opcode command)
{
    if (chip.info->massErase) {
        ErasePlan plan;
        EraseStep step;
        step.frame = command == Opcode::Erase ? BootFrames::globalErase43() : BootFrames::massErase44();
        step.longest = longestOf(Devices::massEraseTime(*chip.info, chip.pages).maxUs);
        plan.steps.push_back(std::move(step));
        return plan;
    }
    std::vector<uint32_t> all(chip.pages.size());
    for (uint32_t i = 0; i < all.size(); ++i)
        all[i] = i;
    return listsOf(chip, all, command);
}
