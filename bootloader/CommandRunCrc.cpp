// The chip's CRC of its own flash: verify without reading every byte back, and a
// re-flash that leaves pages alone which hold the image already.
#include "BootFrames.h"
#include "CheckProgramWay.h"
#include "CommandRun.h"
#include "GetChecksumWay.h"
#include "WriteBlocks.h"

#include <algorithm>
#include <cmath>

namespace {

uint32_t crcOfBytes(std::string_view bytes)
{
    return chipCrc32({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

DayCount since(std::chrono::steady_clock::time_point start)
{
    return toDayCount(std::chrono::steady_clock::now() - start);
}

} // namespace

std::unique_ptr<ChipCrcWay> CommandRun::chipCrcWayOffered()
{
    if (offered(Opcode::GetChecksum))
        return std::make_unique<GetChecksumWay>(*this);
    const Chip* chip = identifyChip();
    if (chip && CheckProgramWay::fits(*chip->info) && offered(Opcode::WriteMemory) && offered(Opcode::Go))
        return std::make_unique<CheckProgramWay>(*this, *chip->info);
    return nullptr;
}

bool CommandRun::verify(const std::vector<WriteBlock>& blocks)
{
    std::unique_ptr<ChipCrcWay> way = FSetup.verifyByReadBack ? nullptr : chipCrcWayOffered();
    size_t bytes = 0;
    for (const WriteBlock& block : blocks)
        bytes += block.bytes.size();
    // A small image is read back sooner than a program is loaded and the chip restarted.
    if (way && !blocks.empty() && way->overheadMs() >= lineMs(bytes))
        way.reset();
    return way ? verifyByCrc(blocks, *way) : verifyBlocks(blocks);
}

bool CommandRun::verifyByCrc(const std::vector<WriteBlock>& blocks, ChipCrcWay& way)
{
    const auto start = std::chrono::steady_clock::now();
    const std::vector<WriteBlock> ranges = joinedRanges(blocks);
    uint64_t total = 0;
    for (const WriteBlock& range : ranges)
        total += range.bytes.size();
    uint64_t done = 0;
    const auto fail = [&](uint32_t firstBad) {
        way.finish(); // the chip back in its bootloader, where it can be
        FFailure.failed = true;
        tell(&RunObserver::verified, firstBad, since(start), FFailure.failed, VerifyWay::ChipCrc);
        return false;
    };
    // A verify that did not finish says nothing of the flash: no verdict, only where the
    // chip was left.
    const auto stopped = [&] {
        if (!way.finish())
            tell(&RunObserver::chipOutsideBootloader);
        FFailure.failed = true;
        return false;
    };
    for (const WriteBlock& range : ranges) {
        if (FStop.isSet())
            return stopped();
        const auto crc = way.crcOf(range.address, static_cast<uint32_t>(range.bytes.size()));
        if (!crc && FStop.isSet())
            return stopped();
        if (!crc) {
            std::string why;
            if (!goOnWithoutCrc(way, why))
                return fail(range.address);
            tell(&RunObserver::debugNote, "the chip's CRC (" + std::string(way.name()) + ") could not be had (" + why +
                                              "): the written blocks are read back");
            return verifyBlocks(blocks);
        }
        if (*crc != crcOfBytes(range.bytes)) {
            // What the search for the byte reports is the run's reason; nothing before it is.
            FFailure.reason.clear();
            const auto bad = firstDifference(range, way);
            if (FStop.isSet())
                return stopped();
            if (FRepliesDropped != 0)
                noteUntrustedRead();
            else if (bad && FFailure.reason.empty())
                FFailure.reason = "the flash holds other bytes than were written, from " + BootFrames::hex8(*bad);
            else if (!bad && FFailure.reason.empty())
                FFailure.reason = "the chip's CRC (" + std::string(way.name()) + ") from " +
                                  BootFrames::hex8(range.address) +
                                  " differs from the image's, yet nothing differs where it was asked again";
            return fail(bad.value_or(range.address));
        }
        done += range.bytes.size();
        tell(&RunObserver::readProgress,
             static_cast<int64_t>(std::nearbyint(100.0 * static_cast<double>(done) / static_cast<double>(total))),
             since(start));
    }
    if (FStop.isSet())
        return stopped();
    // A CRC that came twice may stand in for another range's.
    if (!readBytesTrustworthy() || !way.finish())
        return fail(ranges.empty() ? uint32_t{0} : ranges.front().address);
    FFailure.failed = false;
    tell(&RunObserver::verified, uint32_t{0}, since(start), FFailure.failed, VerifyWay::ChipCrc);
    return true;
}

bool CommandRun::goOnWithoutCrc(ChipCrcWay& way, std::string& why)
{
    why = FFailure.reason;
    const bool broken = !way.fallible() || FStop.isSet() || linkBroke() || !FProtocolError.empty();
    if (broken || !way.finish()) {
        FFailure.failed = true;
        return false;
    }
    FFailure.failed = false;
    FFailure.reason.clear();
    return true;
}

std::optional<uint32_t> CommandRun::firstDifference(const WriteBlock& range, ChipCrcWay& way)
{
    // Bytes are read back through the bootloader: the way hands the chip back first.
    const auto readBack = [&](uint32_t address, std::string_view expected) -> std::optional<uint32_t> {
        if (!way.finish())
            return address;
        return firstDifferenceReadBack(address, expected);
    };
    const Chip* chip = identifyChip();
    if (!chip) {
        tell(&RunObserver::crcDiffered, range.address, static_cast<uint32_t>(range.bytes.size()),
             std::optional<uint32_t>());
        return readBack(range.address, range.bytes);
    }
    const uint64_t rangeEnd = range.address + uint64_t{range.bytes.size()};
    for (uint32_t index = 0; index < chip->pages.size(); ++index) {
        const Devices::Page& page = chip->pages[index];
        const uint64_t from = std::max<uint64_t>(range.address, page.address);
        const uint64_t to = std::min<uint64_t>(rangeEnd, uint64_t{page.address} + page.size);
        if (from >= to)
            continue;
        const std::string_view expected = range.bytes.substr(from - range.address, to - from);
        const auto crc = way.crcOf(static_cast<uint32_t>(from), static_cast<uint32_t>(to - from));
        if (!crc)
            return static_cast<uint32_t>(from);
        if (*crc == crcOfBytes(expected))
            continue;
        tell(&RunObserver::crcDiffered, static_cast<uint32_t>(from), static_cast<uint32_t>(to - from),
             std::optional<uint32_t>(index));
        return readBack(static_cast<uint32_t>(from), expected);
    }
    return std::nullopt;
}

std::optional<uint32_t> CommandRun::firstDifferenceReadBack(uint32_t address, std::string_view expected)
{
    for (size_t offset = 0; offset < expected.size(); offset += largestRead) {
        const std::string_view want = expected.substr(offset, largestRead);
        const uint32_t at = address + static_cast<uint32_t>(offset);
        std::string data;
        if (!readMemory(at, want.size(), data))
            return at;
        const auto differ = std::mismatch(data.begin(), data.end(), want.begin());
        if (differ.first != data.end())
            return at + static_cast<uint32_t>(differ.first - data.begin());
    }
    return std::nullopt;
}

std::optional<std::vector<uint32_t>> CommandRun::unchangedPages(const Chip& chip, const std::vector<uint32_t>& touched)
{
    const std::unique_ptr<ChipCrcWay> way = chipCrcWayOffered();
    if (!way) {
        tell(&RunObserver::changedOnlyUnavailable,
             std::string("the bootloader offers no GET CHECKSUM (0xA1) and the check program cannot run on this "
                         "chip"));
        return std::nullopt;
    }
    const int droppedBefore = FRepliesDropped;
    const char erased = static_cast<char>(chip.info->erasedByte);
    std::vector<uint32_t> unchanged;
    for (const uint32_t index : touched) {
        const Devices::Page& page = chip.pages[index];
        const auto crc = FStop.isSet() ? std::nullopt : way->crcOf(page.address, page.size);
        if (FStop.isSet()) {
            if (!way->finish())
                tell(&RunObserver::chipOutsideBootloader);
            FFailure.failed = true;
            return std::nullopt;
        }
        if (!crc) {
            // Refused outright before anything was written: the way a read-protected chip
            // refuses READ MEMORY.
            if (way->commandRefused())
                noteReadProtection();
            std::string why;
            if (goOnWithoutCrc(*way, why))
                tell(&RunObserver::changedOnlyUnavailable, "the chip's CRC could not be had (" + why + ")");
            return std::nullopt;
        }
        if (*crc == crcOfBytes(pageAsImaged(page, *FImage, erased)))
            unchanged.push_back(index);
    }
    if (!checkRepliesInStep() || !way->finish()) {
        FFailure.failed = true;
        return std::nullopt;
    }
    // A CRC that came twice may stand in for another page's: leaving that page as it is
    // could leave old bytes where the image has others.
    if (FRepliesDropped != droppedBefore) {
        tell(&RunObserver::changedOnlyUnavailable,
             std::string("replies came twice on the way, so the chip's CRCs cannot be trusted"));
        return std::nullopt;
    }
    tell(&RunObserver::unchangedSkipped, static_cast<uint32_t>(unchanged.size()), static_cast<uint32_t>(touched.size()));
    return unchanged;
}
