// A serial number written after the verify: into erased memory the image does not use,
// from a counter that moves on only once the board reads the number back.
#include "BootFrames.h"
#include "CommandRun.h"

#include <algorithm>
#include <set>

namespace {

uint32_t alignDown(uint64_t address, uint32_t unit) { return static_cast<uint32_t>(address / unit * unit); }
uint64_t alignUp(uint64_t address, uint32_t unit) { return (address + unit - 1) / unit * unit; }

// The pages that hold any byte of [start, end).
std::set<size_t> pagesHolding(const Chip& chip, uint64_t start, uint64_t end)
{
    std::set<size_t> held;
    for (size_t i = 0; i < chip.pages.size(); ++i) {
        const Devices::Page& page = chip.pages[i];
        if (page.address < end && start < uint64_t{page.address} + page.size)
            held.insert(i);
    }
    return held;
}

} // namespace

bool CommandRun::failSerialNumber(const std::string& reason)
{
    FFailure.fail(reason);
    return false;
}

std::pair<uint32_t, uint32_t> CommandRun::serialNumberSpan() const
{
    const uint32_t unit = FChip ? FChip->info->programUnit : 4;
    const uint64_t start = FSetup.serialNumber->address;
    const uint64_t end = start + FSetup.serialNumber->format.size();
    return {alignDown(start, unit), static_cast<uint32_t>(alignUp(end, unit) - alignDown(start, unit))};
}

// Refusals come before the erase, so a board refused is left as it was. The place must
// hold no byte of the image (in whole write units), and be erased already unless the
// image's own erase takes its pages.
bool CommandRun::serialNumberMayBeWritten()
{
    if (auto refusal = FSetup.serialNumber->numbers->refusalFor(FUniqueId, FUniqueIdUnread))
        return failSerialNumber(*refusal);
    const Chip* chip = identifyChip();
    const auto [start, length] = serialNumberSpan();
    const uint64_t end = uint64_t{start} + length;
    const std::string place = "the serial number's place " + BootFrames::hex8(FSetup.serialNumber->address);
    if (chip && (start < chip->flashStart() || end > chip->flashEnd()))
        return failSerialNumber(place + " lies outside the flash of " + std::string(chip->info->name));
    const uint32_t unit = chip ? chip->info->programUnit : 4;
    std::set<size_t> imagePages;
    for (const ImageSegment& segment : FImage->segments) {
        if (alignDown(segment.address, unit) < end && start < alignUp(segment.end(), unit))
            return failSerialNumber(place + " holds bytes of the image: nothing was erased or written");
        if (chip) {
            const std::set<size_t> held = pagesHolding(*chip, segment.address, segment.end());
            imagePages.insert(held.begin(), held.end());
        }
    }
    if (chip) {
        const std::set<size_t> placePages = pagesHolding(*chip, start, end);
        if (std::includes(imagePages.begin(), imagePages.end(), placePages.begin(), placePages.end()))
            return true;
    }
    std::string now;
    if (!readMemory(start, length, now))
        return failSerialNumber(place + " cannot be read (" + FFailure.reason + "): nothing was erased or written");
    const char erased = static_cast<char>(chip ? chip->info->erasedByte : 0xFF);
    if (std::any_of(now.begin(), now.end(), [&](char c) { return c != erased; }))
        return failSerialNumber(place + " is not erased: nothing was erased or written");
    return true;
}

// The counter stays taken from the write to the read back, so no other board (of this
// station or another sharing the counter) gets the number meanwhile. A board that fails
// before its number went out gives it back; once the write went out unrefused, the
// number is the board's whatever follows (a failed read back, a stop), so that no two
// boards ever hold one number.
bool CommandRun::writeSerialNumber()
{
    const SerialNumberPlan& plan = *FSetup.serialNumber;
    if (!FSetup.verify)
        return failSerialNumber("the image was not verified: no serial number was written");
    std::string error;
    const std::unique_ptr<SerialNumbers::Lease> lease = plan.numbers->take(FUniqueId, [this] { return FStop.isSet(); }, error);
    if (!lease)
        return failSerialNumber(error);
    const uint64_t number = lease->number();
    const std::string named = "serial number " + std::to_string(number);
    const auto notWritten = [&](const std::string& reason) {
        failSerialNumber(reason);
        tell(&RunObserver::serialNumberWritten, number, plan.address, SerialNumberState::NotWritten);
        return false;
    };
    const auto bytes = plan.format.bytesOf(number);
    if (!bytes)
        return notWritten(named + " does not fit " + plan.format.name());
    const uint8_t erased = FChip ? FChip->info->erasedByte : 0xFF;
    if (plan.format.readsAsErased(number, erased))
        return notWritten(named + " in " + plan.format.name() +
                          " reads as erased flash on this chip: a board holding it could not be told from one holding none");
    const auto [start, length] = serialNumberSpan();
    std::string block(length, static_cast<char>(erased));
    block.replace(plan.address - start, bytes->size(), *bytes);
    const BlockWrite written = writeMemoryBlock(start, block, "the serial number's WRITE MEMORY");
    if (written == BlockWrite::Refused)
        return notWritten(FFailure.reason);
    std::string doubt;
    if (written == BlockWrite::InDoubt) {
        doubt = FStop.isSet() ? "stopped before the chip acknowledged it" : FFailure.reason;
    } else {
        std::string back;
        if (!readMemory(start, length, back) || !readBytesTrustworthy())
            doubt = "it could not be read back: " + (FStop.isSet() ? std::string("stopped") : FFailure.reason);
        else if (back != block || plan.format.numberIn(back.substr(plan.address - start, bytes->size())) != number)
            doubt = "it reads back otherwise";
    }
    // Kept whatever came of the read back: the board holds it, or may.
    const auto notKept = lease->keep();
    FSerialNumberKept = true;
    const std::string counterStuck =
        notKept ? "; the counter could not move past it: " + *notKept : std::string();
    if (!doubt.empty()) {
        tell(&RunObserver::serialNumberWritten, number, plan.address, SerialNumberState::Unconfirmed);
        return failSerialNumber(named + " was written at " + BootFrames::hex8(plan.address) +
                                " but not confirmed (" + doubt + "): it stays the board's, no other board gets it" +
                                counterStuck);
    }
    // The board holds the number whatever the counter says: it is reported (and
    // recorded) as the board's, and the run fails where the counter could not move.
    tell(&RunObserver::serialNumberWritten, number, plan.address, SerialNumberState::Confirmed);
    if (notKept)
        return failSerialNumber(named + " is on the board, but the counter could not move past it: " + *notKept);
    FFailure.failed = false;
    return true;
}

CommandRun::BlockWrite CommandRun::writeMemoryBlock(uint32_t address, const std::string& bytes, const char* what)
{
    sendCommand(Opcode::WriteMemory);
    if (!ackedWithin(FSetup.timing.writeCommandAckMs, what)) {
        if (FRefused)
            noteReadProtection();
        return BlockWrite::Refused;
    }
    sendFrame(BootFrames::address(address));
    if (!ackedWithin(FSetup.timing.writeAddressAckMs, what))
        return BlockWrite::Refused;
    sendFrame(BootFrames::dataBlock(bytes));
    if (ackedWithin(FSetup.timing.writeDataAckMs + lineMs(bytes.size() + 2), what))
        return BlockWrite::Acknowledged;
    if (!FRefused)
        return BlockWrite::InDoubt;
    noteWriteProtection("the WRITE MEMORY block at " + BootFrames::hex8(address));
    return BlockWrite::Refused;
}
