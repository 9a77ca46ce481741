// Read-out and write protection: the four commands that set and lift them, and
// telling a protected chip's refusals from other failures.
#include "BootFrames.h"
#include "CommandRun.h"
#include "OptionBytes.h"

bool CommandRun::offered(Opcode code) const
{
    return FCommandsOffered.find(static_cast<char>(byteOf(code))) != std::string::npos;
}

void CommandRun::cmdProtection(RunOperation code)
{
    const std::string name = protectionName(code);
    auto fail = [&] {
        FFailure.failed = true;
        tell(&RunObserver::protectionChanged, code, FFailure.failed);
    };
    const Opcode opcode = protectionOpcode(code);
    if (!offered(opcode)) {
        FFailure.reason = "the bootloader does not offer " + name + " (" + BootFrames::hex2(byteOf(opcode)) + ")";
        return fail();
    }
    if (code == RunOperation::WriteProtect && (FSetup.protectSectors.empty() || FSetup.protectSectors.size() > 255)) {
        FFailure.reason = "WRITE PROTECT needs 1 to 255 sectors";
        return fail();
    }
    sendCommand(opcode);
    // An ACK at once, and a second one once the option bytes are written: where that is
    // quick, both may arrive together.
    const std::string ack(1, static_cast<char>(BootByte::Ack));
    const std::string first = receive(FSetup.timing.protectionAckMs);
    FRefused = first.size() == 1 && static_cast<unsigned char>(first[0]) == BootByte::Nack;
    const bool bothAcks = code != RunOperation::WriteProtect && first == ack + ack;
    if (first != ack && !bothAcks) {
        noteFailure(name, first.substr(0, 1));
        // A read-protected chip refuses the write protection commands, and some chips
        // refuse READOUT PROTECT while it is on.
        if (FRefused && code != RunOperation::ReadoutUnprotect)
            FFailure.reason = "the chip refused " + name + " (NACK): is it read-protected already?";
        else if (first.size() > 2 || (first.size() == 2 && !bothAcks))
            FFailure.reason = "the target answered " + name + " with bytes that are not its ACKs";
        return fail();
    }
    if (code == RunOperation::WriteProtect) {
        sendFrame(BootFrames::pageList43(FSetup.protectSectors));
        if (!ackedWithin(FSetup.timing.protectionDoneMs, "the WRITE PROTECT sectors")) {
            if (FRefused)
                FFailure.reason = "the chip refused the WRITE PROTECT sectors (NACK): are they all on the chip?";
            return fail();
        }
    } else if (!bothAcks) {
        // Lifting read-out protection erases the whole flash before the second ACK: as long
        // as the largest flash of this product id may take (its size cannot be read now).
        const auto id = productIdOf(FChipID);
        const Devices::DeviceInfo* info = code == RunOperation::ReadoutUnprotect && id ? Devices::findDevice(*id) : nullptr;
        const Chip largest = info ? chipFor(*info, 0) : Chip{};
        const auto longest = info ? std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(
                                        Devices::massEraseTime(*info, largest.pages).maxUs))
                                  : std::chrono::milliseconds(FSetup.timing.protectionDoneMs);
        if (awaitErase(std::max(longest, std::chrono::milliseconds(FSetup.timing.protectionDoneMs))) != EraseWait::Done) {
            if (FFailure.reason.empty() || FFailure.reason.find(name) == std::string::npos)
                FFailure.reason = "the chip did not confirm " + name;
            return fail();
        }
    }
    // A bootloader says nothing after its last ACK: a line that goes on is no bootloader,
    // and no protection may be reported as applied on its word.
    if (!nothingMoreAfterReply())
        return fail();
    FFailure.failed = false;
    tell(&RunObserver::protectionChanged, code, FFailure.failed);
    // The chip resets itself to load its new option bytes; what it said before is gone.
    FChipLookedUpFor.reset();
    pause(FSetup.timing.chipRestartMs);
    if (!link().capabilities().boardLines) {
        tell(&RunObserver::chipOutsideBootloader);
        return;
    }
    if (!enterBootloader() || !synchronise())
        FFailure.failed = true;
}

void CommandRun::cmdOptionBytes()
{
    const Chip* chip = identifyChip();
    std::string bytes;
    if (!chip) {
        FFailure.reason = "the device table does not know this chip (id 0x" + FChipID +
                          "): where its option bytes are is unknown";
    } else if (readMemory(chip->info->optionBytes.start, chip->info->optionBytes.size(), bytes)) {
        // A byte that does not match its complement is not what the chip runs with:
        // decoding it would tell the user a protection the chip does not have.
        const std::vector<std::string> mismatched = inconsistentOptionBytes(*chip->info, bytes);
        std::vector<std::string> meaning;
        std::string names;
        for (const std::string& pair : mismatched) {
            meaning.push_back("inconsistent option byte: " + pair);
            names += (names.empty() ? "" : ", ") + pair.substr(0, pair.find(' '));
        }
        if (mismatched.empty())
            meaning = describeOptionBytes(*chip->info, bytes);
        tell(&RunObserver::optionBytesRead, chip->info->optionBytes.start, bytes, meaning, false);
        FFailure.failed = !mismatched.empty();
        if (FFailure.failed)
            FFailure.reason = "the option bytes are inconsistent, a byte and its stored complement differ: " + names +
                              " (the chip does not run with such a value: F0, F1 and F3 take it as 0xFF, L0 and L1 "
                              "flag an option byte error)";
        return;
    }
    FFailure.failed = true;
    tell(&RunObserver::optionBytesRead, chip ? chip->info->optionBytes.start : 0u, std::string(), std::vector<std::string>(),
         FFailure.failed);
}

void CommandRun::noteReadProtection()
{
    FFailure.reason = "the chip is read-protected: it refuses reading, writing and erasing. "
                      "READOUT UNPROTECT (unprotect-read) lifts the protection and erases the whole flash";
    if (FProtectionNoted)
        return;
    FProtectionNoted = true;
    tell(&RunObserver::chipProtected, FFailure.reason);
}

void CommandRun::noteWriteProtection(const std::string& what)
{
    FFailure.reason = "the chip refused " + what +
                      ": its pages may be write-protected. WRITE UNPROTECT (unprotect-write) lifts that";
    if (FProtectionNoted)
        return;
    FProtectionNoted = true;
    tell(&RunObserver::chipProtected, FFailure.reason);
}
