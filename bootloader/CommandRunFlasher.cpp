// The upload's write through the flasher in the chip's RAM: chosen where the device
// table knows the chip's flash controller and RAM, the bootloader offers WRITE MEMORY and
// GO, and the flasher starts; else, or where it stops while the chip can be brought back
// into its bootloader, the ROM bootloader writes the image as before.
#include "BootFrames.h"
#include "CommandRun.h"
#include "FlasherPlan.h"
#include "FlasherWay.h"
#include "WriteBlocks.h"

#include <algorithm>
#include <cmath>
#include <iterator>

std::variant<FlasherLoad, std::string> CommandRun::flasherChoice(const Chip* chip)
{
    if (!FSetup.flasher)
        return std::string("not asked for (--no-flasher)");
    if (!chip)
        return std::string("the device table does not know this chip");
    if (!offered(Opcode::WriteMemory) || !offered(Opcode::Go))
        return std::string("the bootloader does not offer WRITE MEMORY and GO");
    return flasherFor(*chip->info, FlasherSetting{lineBaud()});
}

uint32_t CommandRun::lineBaud() const
{
    const std::string& text = FSetup.link.baud;
    if (!text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), ::isdigit))
        return static_cast<uint32_t>(std::stoul(text));
    return 115200;
}

bool CommandRun::flasherPages(const Chip& chip, std::vector<uint32_t>& rewrite, std::vector<uint32_t>& kept)
{
    if (!paddedToUnit(*FImage, chip.info->programUnit)) {
        auto padded = std::make_shared<FirmwareImage>(*FImage);
        padToUnit(*padded, chip.info->programUnit);
        FImage = std::move(padded);
    }
    std::string refusal;
    rewrite = pagesTouchedBy(chip, *FImage, refusal);
    if (!refusal.empty()) {
        refuseFile(refusal);
        return false;
    }
    if (!FSetup.changedOnly)
        return true;
    const auto unchanged = unchangedPages(chip, rewrite);
    if (FFailure.failed || FStop.isSet())
        return false;
    if (unchanged) {
        kept = *unchanged;
        std::vector<uint32_t> changed;
        std::set_difference(rewrite.begin(), rewrite.end(), kept.begin(), kept.end(), std::back_inserter(changed));
        rewrite = std::move(changed);
    }
    return true;
}

CommandRun::FlasherUpload CommandRun::uploadByFlasher()
{
    const Chip* chip = identifyChip();
    auto choice = flasherChoice(chip);
    if (const auto* why = std::get_if<std::string>(&choice)) {
        tell(&RunObserver::writePathChosen, WritePath{false, 0, false, *why});
        return FlasherUpload::NotUsed;
    }
    std::vector<uint32_t> rewrite, kept;
    if (!flasherPages(*chip, rewrite, kept))
        return FlasherUpload::Failed;
    if (rewrite.empty())
        return FlasherUpload::Written; // every page holds the image already
    FlasherLoad load = std::get<FlasherLoad>(std::move(choice));
    FlasherPlanInput input{FImage.get(), chip->pages, rewrite, kept, chip->info->flashController.style,
                           chip->info->erasedByte, load.frameBytes, flasherCompresses()};
    const FlasherPlan plan = planFlasherFrames(input);

    const RunFailure before = FFailure;
    FlasherWay way(*this, *chip->info, std::move(load));
    // Back to the ROM bootloader, which writes the whole image again: nothing the flasher
    // did is taken as written.
    const auto romPath = [&](const std::string& why) {
        tell(&RunObserver::debugNote, "the flasher " + why + " (" + FFailure.reason + "): the ROM bootloader writes");
        const bool dropped = FFailure.linkDropped;
        FFailure = before;
        FFailure.linkDropped = dropped;
        tell(&RunObserver::writePathChosen, WritePath{false, 0, false, "the flasher " + why});
        return FlasherUpload::NotUsed;
    };
    const auto broken = [&] { return FStop.isSet() || linkBroke() || !FProtocolError.empty(); };
    if (!way.start()) {
        if (broken() || !way.finish())
            return FlasherUpload::Failed;
        return romPath("did not start");
    }
    const uint32_t rate = link().capabilities().settableRate
                              ? way.raiseRate(FSetup.maxBaud ? FSetup.maxBaud : UINT32_MAX)
                              : lineBaud();
    tell(&RunObserver::writePathChosen, WritePath{true, rate, flasherCompresses(), {}});

    FBytesTotal = static_cast<int64_t>(plan.dataBytes);
    FWriteStart = std::chrono::steady_clock::now();
    // The flasher erases each page while the data before it arrives: the erase ends when
    // its last page is erased.
    bool erasing = !rewrite.empty();
    if (erasing)
        tell(&RunObserver::eraseStarted, StepFailure::None);
    tell(&RunObserver::writeStarted, FChipID, false);
    const auto erasesDone = [&] {
        erasing = false;
        tell(&RunObserver::eraseEnded, toDayCount(std::chrono::steady_clock::now() - FWriteStart), StepFailure::None);
    };
    const bool written = way.write(plan, [&](uint64_t bytes) {
        const auto percent = plan.dataBytes == 0 ? int64_t{100}
                                                 : static_cast<int64_t>(std::nearbyint(
                                                       100.0 * static_cast<double>(bytes) /
                                                       static_cast<double>(plan.dataBytes)));
        FWriteTime = toDayCount(std::chrono::steady_clock::now() - FWriteStart);
        tell(&RunObserver::blockWritten, percent, FWriteTime, false);
        link().showProgress(static_cast<int>(percent));
    }, erasesDone);
    if (erasing)
        tell(&RunObserver::eraseEnded, toDayCount(std::chrono::steady_clock::now() - FWriteStart),
             written ? StepFailure::None : way.flashRefused() ? StepFailure::Refused : StepFailure::NoAnswer);
    FWriteTime = toDayCount(std::chrono::steady_clock::now() - FWriteStart);
    tell(&RunObserver::writeEnded, FWriteTime, !written);
    if (!written) {
        if (way.writeProtected())
            noteWriteProtection(std::string(way.refusedErase() ? "the erase of the page" : "the write") + " at " +
                                BootFrames::hex8(way.flashErrorAddress()));
        // Stopped where the board's lines reset it at the end: that reset ends the flasher.
        if (FStop.isSet() && link().capabilities().boardLines)
            return FlasherUpload::Failed;
        if (way.flashRefused() || broken()) {
            const RunFailure failure = FFailure;
            if (!way.finish())
                tell(&RunObserver::chipOutsideBootloader);
            FFailure = failure;
            return FlasherUpload::Failed;
        }
        if (!way.finish()) {
            tell(&RunObserver::chipOutsideBootloader);
            return FlasherUpload::Failed;
        }
        return romPath("stopped answering");
    }
    // The verify covers every page written, its erased bytes included.
    std::vector<Devices::Page> writtenPages;
    for (const uint32_t index : rewrite)
        writtenPages.push_back(chip->pages[index]);
    const std::vector<WriteBlock> imaged = blocksWithin(writeBlocks(*FImage, std::nullopt), writtenPages);
    if (FSetup.verify && !FSetup.verifyByReadBack) {
        if (!verifyByCrc(imaged, way))
            return FlasherUpload::Failed;
    } else if (!way.finish()) {
        tell(&RunObserver::chipOutsideBootloader);
        return FlasherUpload::Failed;
    }
    // Asked to read every block back: through the bootloader, once the flasher is gone.
    if (FSetup.verify && FSetup.verifyByReadBack && !verifyBlocks(imaged))
        return FlasherUpload::Failed;
    return FlasherUpload::Written;
}
