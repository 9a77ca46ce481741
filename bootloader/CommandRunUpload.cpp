// The upload: erase what the image needs, write it block by block with WRITE MEMORY,
// read it back when asked, start it when asked.
#include "BootFrames.h"
#include "CommandRun.h"
#include "WriteBlocks.h"

#include <algorithm>
#include <cmath>
#include <iterator>

bool CommandRun::loadFirmware()
{
    if (FImage)
        return true;
    const auto start = static_cast<uint32_t>(FSetup.rawImageAddress);
    ImageLoad load = loadImage(FSetup.firmwareKind, FSetup.firmwarePath, start);
    if (!load.ok) {
        refuseFile(load.error);
        return false;
    }
    FImage = std::make_shared<const FirmwareImage>(std::move(load.image));
    return true;
}

void CommandRun::cmdUpload()
{
    if (FSetup.unprotectBeforeUpload) {
        cmdProtection(RunOperation::ReadoutUnprotect);
        if (FFailure.failed)
            return;
        if (!link().capabilities().boardLines) {
            // The chip restarted on its own; only the user can put it back into its bootloader.
            FFailure.fail("read-out protection is lifted and the flash erased; reset the board into its "
                          "bootloader and upload again (without --unprotect-read)");
            return;
        }
    }
    cmdGet();
    cmdGetId();
    if (FFailure.failed || FChipID.empty()) {
        // Without its id nothing tells where this chip may be written.
        FFailure.fail("the chip did not tell its id (GET ID): nothing was erased or written");
        return;
    }
    identifyBoard();
    if (FSetup.boardGate && !boardAdmitted())
        return;
    if (FSetup.serialNumber && !serialNumberMayBeWritten())
        return;
    const FlasherUpload byFlasher = uploadByFlasher();
    if (byFlasher == FlasherUpload::Failed || (byFlasher == FlasherUpload::NotUsed && !uploadByBootloader()))
        return;
    if (FSetup.serialNumber && !writeSerialNumber())
        return;
    // GO takes the address of a vector table (stack pointer, then reset handler), which
    // toolchains put at a program's first address; a file's entry point is the reset
    // handler itself.
    if (FAutoStart)
        cmdGo(FSetup.autoStartAddress.value_or(FImage->segments.front().address));
}

bool CommandRun::uploadByBootloader()
{
    std::optional<char> erasedByte;
    std::optional<std::vector<Devices::Page>> keep;
    if (!eraseForImage(erasedByte, keep))
        return false;
    std::vector<WriteBlock> blocks = writeBlocks(*FImage, erasedByte);
    // The verify covers the whole image, the blocks left unwritten as erased included: a
    // chip acknowledges an erase it did not do (AN3155: a write-protected sector is no
    // error), and only those bytes show it.
    std::vector<WriteBlock> imaged = erasedByte ? writeBlocks(*FImage, std::nullopt) : blocks;
    if (keep) {
        blocks = blocksWithin(blocks, *keep);
        imaged = blocksWithin(imaged, *keep);
    }
    // Every page held the image already: nothing to write.
    if (!blocks.empty() && !sendBlocks(blocks))
        return false;
    return !FSetup.verify || verify(imaged);
}

// False when nothing may be written: the image does not fit, or the erase failed
// (writing over flash that was not erased leaves wrong bytes, and a late erase answer
// would be taken for the first write's). erasedByte tells what exactly the image's
// pages now read.
bool CommandRun::eraseForImage(std::optional<char>& erasedByte, std::optional<std::vector<Devices::Page>>& keep)
{
    const Chip* chip = identifyChip();
    const std::string refusal = chip ? std::string() : outsideFlashArea(*FImage);
    if (!refusal.empty()) {
        refuseFile(refusal);
        return false;
    }
    const auto code = eraseCommandOffered();
    if (!code)
        return false;
    if (!chip) {
        if (FSetup.changedOnly)
            tell(&RunObserver::changedOnlyUnavailable,
                 std::string("the device table does not know this chip's sectors"));
        return cmdEraseFixed(*code);
    }
    // Newer flash is programmed in double words or wider units; a shared image is
    // copied only when this chip's unit changes it.
    if (!paddedToUnit(*FImage, chip->info->programUnit)) {
        auto padded = std::make_shared<FirmwareImage>(*FImage);
        padToUnit(*padded, chip->info->programUnit);
        FImage = std::move(padded);
    }
    if (FSetup.changedOnly)
        return eraseChangedPages(*chip, *code, erasedByte, keep);
    const ErasePlan plan = planImageErase(*chip, *FImage, *code);
    if (!plan.refusal.empty()) {
        refuseFile(plan.refusal);
        return false;
    }
    if (!runErase(*code, plan.steps))
        return false;
    erasedByte = static_cast<char>(chip->info->erasedByte);
    return true;
}

bool CommandRun::eraseChangedPages(const Chip& chip, Opcode code, std::optional<char>& erasedByte,
                                   std::optional<std::vector<Devices::Page>>& keep)
{
    std::string refusal;
    const std::vector<uint32_t> touched = pagesTouchedBy(chip, *FImage, refusal);
    // An image whose pages the erase command cannot name is refused before the chip is
    // asked anything, as a full upload of it is.
    if (refusal.empty())
        refusal = planPagesErase(chip, touched, code).refusal;
    if (!refusal.empty()) {
        refuseFile(refusal);
        return false;
    }
    const auto unchanged = unchangedPages(chip, touched);
    if (FFailure.failed || FStop.isSet())
        return false;
    std::vector<uint32_t> changed = touched;
    if (unchanged) {
        changed.clear();
        std::set_difference(touched.begin(), touched.end(), unchanged->begin(), unchanged->end(),
                            std::back_inserter(changed));
        keep.emplace();
        for (const uint32_t index : changed)
            keep->push_back(chip.pages[index]);
    }
    erasedByte = static_cast<char>(chip.info->erasedByte);
    if (changed.empty())
        return true;
    const ErasePlan plan = planPagesErase(chip, changed, code);
    if (!plan.refusal.empty()) {
        refuseFile(plan.refusal);
        return false;
    }
    return runErase(code, plan.steps);
}

bool CommandRun::sendBlocks(const std::vector<WriteBlock>& blocks)
{
    FBytesTotal = FBytesLeft = 0;
    for (const WriteBlock& block : blocks)
        FBytesTotal = FBytesLeft += static_cast<int64_t>(block.bytes.size());
    FWriteTime = 0;
    FWriteStart = std::chrono::steady_clock::now();
    bool firstBlock = true;
    for (const WriteBlock& block : blocks) {
        if (FStop.isSet())
            return false;
        FWriteAddress = block.address;
        sendCommand(Opcode::WriteMemory);
        bool acked = ackedWithin(FSetup.timing.writeCommandAckMs, "WRITE MEMORY");
        if (!acked && FRefused)
            noteReadProtection();
        if (acked) {
            FFailure.failed = false;
            if (firstBlock)
                tell(&RunObserver::writeStarted, FChipID, FFailure.failed);
            firstBlock = false;
            sendWriteAddress();
            acked = ackedWithin(FSetup.timing.writeAddressAckMs, "the WRITE MEMORY address");
        }
        if (acked) {
            sendWriteBlock(block.bytes);
            // At slow bit rates the block itself takes seconds to arrive.
            acked = ackedWithin(FSetup.timing.writeDataAckMs + lineMs(block.bytes.size() + 2), "a WRITE MEMORY block");
            if (!acked && FRefused)
                noteWriteProtection("the WRITE MEMORY block at " + BootFrames::hex8(block.address));
        }
        if (!acked) {
            FFailure.failed = true;
            tell(&RunObserver::writeEnded, FWriteTime, FFailure.failed);
            return false;
        }
    }
    // The last block's answer is the one a reply out of step would hide.
    if (!checkRepliesInStep()) {
        tell(&RunObserver::writeEnded, FWriteTime, FFailure.failed);
        return false;
    }
    FFailure.failed = false;
    tell(&RunObserver::writeEnded, FWriteTime, FFailure.failed);
    return true;
}

bool CommandRun::writeMemory(uint32_t address, std::string_view bytes)
{
    sendCommand(Opcode::WriteMemory);
    if (!ackedWithin(FSetup.timing.writeCommandAckMs, "WRITE MEMORY"))
        return false;
    sendFrame(BootFrames::address(address));
    if (!ackedWithin(FSetup.timing.writeAddressAckMs, "the WRITE MEMORY address"))
        return false;
    sendFrame(BootFrames::dataBlock(bytes));
    return ackedWithin(FSetup.timing.writeDataAckMs + lineMs(bytes.size() + 2), "a WRITE MEMORY block");
}

void CommandRun::sendWriteAddress()
{
    sendFrame(BootFrames::address(static_cast<uint32_t>(FWriteAddress)));
}

void CommandRun::sendWriteBlock(std::string_view block)
{
    const auto n = static_cast<int64_t>(block.size());
    FBytesLeft -= n;
    FWriteAddress += n;
    // Counts the block about to go; halves round to even.
    FWriteProgress = static_cast<int32_t>(
        std::nearbyint(100.0 * static_cast<double>(FBytesTotal - FBytesLeft) / static_cast<double>(FBytesTotal)));
    FFailure.failed = false;
    FWriteTime = toDayCount(std::chrono::steady_clock::now() - FWriteStart);
    tell(&RunObserver::blockWritten, static_cast<int64_t>(FWriteProgress), FWriteTime, FFailure.failed);
    // The module's display only: a progress it did not take does not harm the upload.
    link().showProgress(static_cast<int>(FWriteProgress));
    sendFrame(BootFrames::dataBlock(block));
}
