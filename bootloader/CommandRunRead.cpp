// Reading the target's memory with READ MEMORY: the chip's flash size, the verify
// after an upload, and reading memory back into a file.
#include "BootFrames.h"
#include "CommandRun.h"
#include "WriteBlocks.h"

#include <algorithm>
#include <cmath>

namespace {

// Whether a range lies wholly inside one memory of the chip that READ MEMORY may read.
bool insideChipMemory(const Chip& chip, uint64_t address, uint64_t length)
{
    const Devices::DeviceInfo& info = *chip.info;
    const std::pair<uint64_t, uint64_t> areas[] = {
        {chip.flashStart(), chip.flashEnd()},
        {info.ram.start, info.ram.end},
        {info.systemMemory.start, info.systemMemory.end},
        {info.optionBytes.start, info.optionBytes.end},
        {info.flashSizeRegister, info.flashSizeRegister + (info.flashSizeRegister ? 2u : 0u)},
    };
    for (const auto& [start, end] : areas)
        if (address >= start && address + length <= end)
            return true;
    return false;
}

bool startsWithAck(const std::string& reply)
{
    return !reply.empty() && static_cast<unsigned char>(reply[0]) == BootByte::Ack;
}

int32_t percentOf(uint64_t done, uint64_t total)
{
    return static_cast<int32_t>(std::nearbyint(100.0 * static_cast<double>(done) / static_cast<double>(total)));
}
} // namespace

const Chip* CommandRun::identifyChip()
{
    if (FChipLookedUpFor == FChipID)
        return FChip ? &*FChip : nullptr;
    FChipLookedUpFor = FChipID;
    FChip.reset();
    const auto id = productIdOf(FChipID);
    const Devices::DeviceInfo* info = id ? Devices::findDevice(*id) : nullptr;
    if (!info)
        return nullptr;
    // Parts of one product id differ in flash size; the chip tells its own where its
    // bootloader lets the register be read, else the largest one is assumed.
    uint32_t kb = 0;
    std::string size;
    // Asked of every chip: a refusal only leaves the size unknown (the erase or write
    // that follows tells a protected chip), and is never the reason a run fails.
    const std::string failureBefore = FFailure.reason;
    if (info->flashSizeRegister != 0 && readMemory(info->flashSizeRegister, 2, size, false))
        kb = static_cast<unsigned char>(size[0]) | static_cast<unsigned char>(size[1]) << 8;
    else if (info->flashSizeRegister != 0)
        tell(&RunObserver::debugNote, "the flash size register " + BootFrames::hex8(info->flashSizeRegister) +
                                          " could not be read (" + FFailure.reason + "): " + std::string(info->name) +
                                          " is taken to have its largest flash");
    FFailure.reason = failureBefore;
    FChip = chipFor(*info, kb);
    return &*FChip;
}

bool CommandRun::ackedWithin(int ms, const char* step)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string reply = receive(ms);
    // On a datagram link, an earlier reply that came again cannot be this one-byte answer.
    while (reply.size() > 1 && repeatsEarlierReply(reply)) {
        noteDropped("a reply that came twice (" + std::to_string(reply.size()) + " bytes)");
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        reply = left.count() > 0 ? receive(static_cast<int>(left.count())) : std::string();
    }
    FRefused = reply.size() == 1 && static_cast<unsigned char>(reply[0]) == BootByte::Nack;
    if (reply.size() == 1 && static_cast<unsigned char>(reply[0]) == BootByte::Ack && FLinkResult.ok())
        return true;
    if (reply.size() > 1 && FProtocolError.empty())
        FFailure.reason = std::string("the target answered ") + step + " with " + std::to_string(reply.size()) +
                          " bytes where one was due" + repeatNote(reply);
    else
        noteFailure(step, reply);
    return false;
}

int CommandRun::readDataMs(size_t count) const { return FSetup.timing.readDataMs + lineMs(count); }

int CommandRun::lineMs(size_t count) const
{
    const size_t baud = std::max(link().lineBitRate(), 1u);
    // Start, 8 data bits, parity and stop: 11 bits a byte.
    return static_cast<int>((count * 11 * 1000 + baud - 1) / baud);
}

bool CommandRun::readMemory(uint32_t address, size_t count, std::string& data, bool refusalMeansProtection)
{
    sendCommand(Opcode::ReadMemory);
    if (!ackedWithin(FSetup.timing.readCommandAckMs, "READ MEMORY")) {
        if (FRefused && refusalMeansProtection)
            noteReadProtection();
        return false;
    }
    sendFrame(BootFrames::address(address));
    if (!ackedWithin(FSetup.timing.readAddressAckMs, "the READ MEMORY address"))
        return false;
    // The count less one and its complement, shaped like a command frame.
    sendFrame(BootFrames::command(static_cast<unsigned char>(count - 1)));
    return receiveAckAndBytes(count, readDataMs(count + 1), "the READ MEMORY count", data);
}

bool CommandRun::receiveAckAndBytes(size_t count, int ms, const char* step, std::string& data)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string reply;
    std::vector<size_t> repeats;
    while (reply.size() < count + 1) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const std::string piece = left.count() > 0 ? receive(static_cast<int>(left.count())) : std::string();
        if (FStop.isSet())
            return false;
        if (piece.empty() || !FLinkResult.ok()) {
            if (startsWithAck(reply) && FProtocolError.empty() && !linkBroke())
                FFailure.reason = std::string("the target's answer to ") + step + " ended after " +
                                  std::to_string(reply.size() - 1) + " of " + std::to_string(count) + " bytes";
            else
                noteFailure(step, reply);
            return false;
        }
        addReplyPiece(reply, piece, repeats);
        while (reply.size() > count + 1 && dropRepeatAhead(reply, repeats)) {
        }
        if (static_cast<unsigned char>(reply[0]) != BootByte::Ack) {
            noteFailure(step, reply);
            return false;
        }
    }
    if (reply.size() != count + 1) {
        FFailure.reason = std::string("the target sent more bytes than ") + step + " asked for";
        return false;
    }
    data = reply.substr(1);
    return true;
}

bool CommandRun::verifyBlocks(const std::vector<WriteBlock>& blocks)
{
    const auto start = std::chrono::steady_clock::now();
    uint64_t total = 0;
    for (const WriteBlock& block : blocks)
        total += block.bytes.size();
    uint64_t done = 0;
    for (const WriteBlock& block : blocks) {
        if (FStop.isSet())
            return false;
        std::string data;
        std::optional<uint32_t> bad;
        bool readFailed = false;
        if (!readMemory(block.address, block.bytes.size(), data)) {
            if (FStop.isSet())
                return false; // stopped: no verdict on the flash
            bad = block.address;
            readFailed = true; // its reason is the run's
        } else {
            const auto differ = std::mismatch(data.begin(), data.end(), block.bytes.begin());
            if (differ.first != data.end())
                bad = block.address + static_cast<uint32_t>(differ.first - data.begin());
        }
        if (bad) {
            FFailure.failed = true;
            if (FRepliesDropped != 0)
                noteUntrustedRead();
            else if (!readFailed)
                FFailure.reason = "the flash reads back other bytes than were written, from " + BootFrames::hex8(*bad);
            tell(&RunObserver::verified, *bad, toDayCount(std::chrono::steady_clock::now() - start), FFailure.failed,
                 VerifyWay::ReadBack);
            return false;
        }
        done += block.bytes.size();
        tell(&RunObserver::readProgress, static_cast<int64_t>(percentOf(done, total)),
             toDayCount(std::chrono::steady_clock::now() - start));
    }
    if (!readBytesTrustworthy()) {
        tell(&RunObserver::verified, blocks.empty() ? uint32_t{0} : blocks.front().address,
             toDayCount(std::chrono::steady_clock::now() - start), FFailure.failed, VerifyWay::ReadBack);
        return false;
    }
    FFailure.failed = false;
    tell(&RunObserver::verified, uint32_t{0}, toDayCount(std::chrono::steady_clock::now() - start), FFailure.failed,
         VerifyWay::ReadBack);
    return true;
}

void CommandRun::cmdReadBack()
{
    cmdGetId();
    const Chip* chip = identifyChip();
    const uint32_t address = FSetup.readAddress.value_or(chip ? chip->flashStart() : FlashStart);
    uint64_t length = FSetup.readLength;
    std::string refusal;
    if (length == 0 && !chip)
        refusal = "the chip is not in the device table: give the length to read";
    else if (length == 0 && (address < chip->flashStart() || address >= chip->flashEnd()))
        refusal = "the address lies outside the flash of " + std::string(chip->info->name) + ": give the length to read";
    else if (length == 0)
        length = chip->flashEnd() - address;
    if (refusal.empty() && address + length > (uint64_t{1} << 32))
        refusal = "the range to read runs past the 32-bit address space";
    if (refusal.empty() && chip && !insideChipMemory(*chip, address, length))
        refusal = "the range to read lies outside the flash, RAM, system memory and option bytes of " +
                  std::string(chip->info->name);
    if (!refusal.empty()) {
        FFailure.reason = refusal;
        FFailure.failed = true;
        tell(&RunObserver::readEnded, address, std::string(), DayCount(0), FFailure.failed);
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    std::string data;
    while (data.size() < length) {
        if (FStop.isSet())
            return;
        const size_t count = static_cast<size_t>(std::min<uint64_t>(largestRead, length - data.size()));
        std::string piece;
        if (!readMemory(address + static_cast<uint32_t>(data.size()), count, piece)) {
            FFailure.failed = true;
            tell(&RunObserver::readEnded, address, data, toDayCount(std::chrono::steady_clock::now() - start),
                 FFailure.failed);
            return;
        }
        data += piece;
        tell(&RunObserver::readProgress, static_cast<int64_t>(percentOf(data.size(), length)),
             toDayCount(std::chrono::steady_clock::now() - start));
    }
    if (!readBytesTrustworthy()) {
        tell(&RunObserver::readEnded, address, std::string(), toDayCount(std::chrono::steady_clock::now() - start),
             FFailure.failed);
        return;
    }
    FFailure.failed = false;
    tell(&RunObserver::readEnded, address, data, toDayCount(std::chrono::steady_clock::now() - start),
         FFailure.failed);
}
