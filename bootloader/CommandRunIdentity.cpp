// What an upload learns of the board before it erases: chip, bootloader, unique id.
#include "BootFrames.h"
#include "CommandRun.h"

#include <array>

void CommandRun::identifyBoard()
{
    BoardIdentity board;
    board.chipId = FChipID;
    board.bootloaderVersion = FBootloaderVersion;
    const Chip* chip = identifyChip();
    if (chip)
        board.chipName = chip->info->name;
    FUniqueIdUnread.clear();
    if (FSetup.readUniqueId)
        board.uniqueId = readUniqueId(chip, board.uniqueIdMissing);
    FUniqueId = board.uniqueId;
    tell(&RunObserver::boardIdentified, board);
}

bool CommandRun::boardAdmitted()
{
    const auto refusal = FSetup.boardGate->refusalFor(FUniqueId);
    if (!refusal)
        return true;
    FFailure.fail(*refusal);
    return false;
}

// A failed read leaves the id unknown, never the run failed: the steps that follow tell
// a protected chip or a lost link themselves.
std::string CommandRun::readUniqueId(const Chip* chip, std::string& missing)
{
    if (!chip) {
        missing = "the device table does not know chip 0x" + FChipID;
        return {};
    }
    const std::array<uint32_t, 3>& at = chip->info->uniqueIdWords;
    if (at[0] == 0) {
        missing = "the device table does not know where " + std::string(chip->info->name) + " keeps its unique id";
        return {};
    }
    // Words in a row are read at once; L0 and L1 keep the third apart.
    std::array<std::string, 3> words;
    const std::string failureBefore = FFailure.reason;
    for (size_t first = 0; first < at.size();) {
        size_t count = 1;
        while (first + count < at.size() && at[first + count] == at[first] + 4 * count)
            ++count;
        std::string bytes;
        if (!readMemory(at[first], 4 * count, bytes, false)) {
            missing = "READ MEMORY at " + BootFrames::hex8(at[first]) + " failed: " +
                      (FFailure.reason.empty() ? "no reason given" : FFailure.reason);
            FUniqueIdUnread = missing;
            FFailure.reason = failureBefore;
            return {};
        }
        for (size_t i = 0; i < count; ++i)
            words[first + i] = bytes.substr(4 * i, 4);
        first += count;
    }
    // On a link that repeated replies, the bytes may be an earlier reply's.
    if (FRepliesDropped != 0) {
        missing = "replies came twice on the way: the bytes read cannot be trusted";
        FUniqueIdUnread = missing;
        return {};
    }
    // The 96-bit number, its highest byte first: each word is little-endian in memory.
    std::string text;
    for (size_t word = words.size(); word-- > 0;)
        for (size_t byte = 4; byte-- > 0;)
            text += BootFrames::hex2(static_cast<unsigned char>(words[word][byte]));
    return text;
}
