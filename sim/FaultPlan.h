#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// Misbehaviour the target is told to show so that clients can be tested
// against it. Built from --fault values:
//   silent            never answers anything
//   silent-after:N    answers N times, then nothing more
//   sync-ignore:N     ignores the first N synchronisation bytes (0x7F)
//   nack:0xCC         answers command CC with NACK instead of ACK
//   mute:0xCC         does not answer command CC at all
//   nack-block:K      NACKs the data of the K-th WRITE MEMORY (from 1)
//   corrupt:0xADDR    a write that covers ADDR stores that byte with its lowest
//                     bit flipped and is still acknowledged (a weak flash cell)
//   erase-ignored:N   page (or sector) N is acknowledged when erased and keeps what it
//                     held, as AN3155 lets a write-protected sector do
//   program-mute      nothing a program started in RAM sends reaches the host
//   program-corrupt:N the Nth byte such a program sends (from 1) arrives with its
//                     lowest bit flipped
//   program-in-corrupt:N the Nth byte the host sends such a program (from 1) arrives
//                     with its lowest bit flipped
//   reset-to-application  a reset the program asks for starts the application, as if
//                     BOOT0 had gone low: the chip does not come back to its bootloader
class FaultPlan {
public:
    enum class CommandFault { None, Nack, Mute };

    // Adds one --fault value; the reason when it is not understood.
    std::optional<std::string> add(std::string_view fault);

    CommandFault forCommand(uint8_t code) const;
    // Asked for each 0x7F the unsynchronised bootloader gets; true to ignore it.
    bool ignoreSync();
    bool nackWriteData(unsigned writeNumber) const { return FNackedWrites.count(writeNumber) != 0; }
    bool eraseIgnored(uint32_t page) const { return FEraseIgnored.count(page) != 0; }
    // Damages the bytes a WRITE MEMORY at address is about to store.
    void corruptWrite(uint32_t address, std::string& bytes) const;
    // Lets one answer out, or empties it once the target has gone quiet.
    void letOut(std::string& answer);
    // Damages what a program in RAM sends, as planned.
    void damageProgramBytes(std::string& sent);
    // What a byte from the host reaches a program in RAM as, as planned.
    uint8_t damageHostByte(uint8_t byte);
    bool resetsToApplication() const { return FResetsToApplication; }

private:
    std::optional<unsigned> FAnswerLimit;
    unsigned FAnswered = 0;
    unsigned FSyncsToIgnore = 0;
    std::map<uint8_t, CommandFault> FCommands;
    std::set<unsigned> FNackedWrites;
    std::set<uint32_t> FEraseIgnored;
    std::set<uint32_t> FCorrupted;
    bool FProgramMute = false;
    std::optional<uint64_t> FDamagedProgramByte;
    uint64_t FProgramBytes = 0;
    uint64_t FDamagedHostByte = 0;
    uint64_t FHostBytes = 0;
    bool FResetsToApplication = false;
};
