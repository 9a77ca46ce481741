#pragma once
#include "FaultPlan.h"
#include "Memory.h"
#include "RamProgram.h"
#include "TargetConfig.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

// What the target sends back for one received byte, and how long it works
// (erasing) before the first of those bytes can leave.
struct Answer {
    std::string bytes;
    std::chrono::microseconds work{0};
    std::string early{}; // bytes that leave before the work (a command's first ACK)
    std::optional<unsigned> lineRate{}; // the chip's USART runs at this rate after these bytes
};

// The ROM bootloader of one chip on its UART (AN3155), driven byte by byte so
// that a frame may arrive in any number of pieces. GO into RAM runs what the host
// wrote there (RamProgram) until the chip resets; GO anywhere else starts the
// application, which ignores the line.
class Target {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr uint8_t Ack = 0x79;
    static constexpr uint8_t Nack = 0x1F;

    Target(const TargetConfig& config, FaultPlan faults);

    // A byte that reached the chip at at (its time matters to a program's watchdog).
    Answer feed(uint8_t byte, Clock::time_point at);
    Answer feed(uint8_t byte) { return feed(byte, Clock::now()); }
    // BOOT0 high starts the bootloader, which waits for 0x7F; low runs the application.
    void reset(bool boot0);

    Memory& memory() { return FMemory; }
    // The bootloader waits for the 0x7F it measures the line's rate from.
    bool awaitsSync() const { return FPhase == Phase::Unsynced; }
    // Pages (or sectors) erased so far, one count for each time one was.
    uint64_t pagesErased() const { return FPagesErased; }

private:
    enum class Phase {
        Application, // ignores everything until a reset
        Program,     // a program the host wrote into RAM runs
        Unsynced,
        Code,
        Complement,
        ReadAddress,
        ReadCount,
        GoAddress,
        WriteAddress,
        WriteData,
        Erase,
        ExtendedErase,
        WriteProtectList,
        ChecksumAddress,
        ChecksumSize,
        ChecksumPolynomial,
        ChecksumInitial,
    };

    Answer step(uint8_t byte);
    Answer startCommand(uint8_t code, uint8_t complement);
    size_t frameLength() const;
    Answer finishFrame();
    Answer takeAddress(Phase next, bool aligned);
    Answer go();
    Answer runProgram(uint8_t byte);
    void afterProgram(RamProgram::End end);
    // The program's time is over: RAM keeps what it left there.
    void endProgram();
    Answer readMemory();
    Answer writeMemory();
    Answer erase();
    Answer extendedErase();
    Answer eraseList(const std::vector<uint32_t>& pages);
    Answer erasePages(const std::vector<uint32_t>& pages);
    Answer eraseAll(uint32_t first, uint32_t last);
    Answer protectionCommand(uint8_t code);
    Answer writeProtect();
    Answer checksumSize();
    Answer checksumPolynomial();
    Answer checksum();
    // The chip resets itself to load new option bytes; BOOT0 is where it was.
    void restart();
    // The option byte area as the protection now stands, where the model knows the layout.
    void updateOptionBytes();
    bool writeProtected(uint32_t page) const { return FWriteProtected.count(page) != 0; }
    std::string commandList() const;

    TargetConfig FConfig;
    FaultPlan FFaults;
    Memory FMemory;
    std::vector<std::chrono::microseconds> FPageTimes;
    Phase FPhase = Phase::Unsynced;
    uint8_t FCode = 0;
    uint32_t FAddress = 0;
    std::string FChecksumRange; // GET CHECKSUM's memory and the CRC unit's polynomial, as sent
    uint32_t FChecksumPolynomial = 0;
    std::string FFrame;
    unsigned FWrites = 0;
    uint64_t FPagesErased = 0;
    std::unique_ptr<RamProgram> FProgram;
    Clock::time_point FArrival; // of the byte being fed
    bool FBoot0 = true;          // as at the last reset: a chip on a pseudo-terminal starts in its bootloader
    bool FReadProtected = false; // level 1: no reading, writing, erasing or GO from the bootloader
    std::set<uint32_t> FWriteProtected; // pages or sectors
};
