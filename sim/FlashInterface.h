#pragma once
#include "DeviceTable.h"
#include "Memory.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The flash controller a program on the simulated chip erases and programs through, in the
// three styles of the reference manuals (F0/F1/F3, F2/F4/F7, C0/G0/G4/L4): the key
// sequence (a wrong key locks the controller until reset), BSY for each operation's
// typical time on the chip's clock, and the error bits for a unit that is not erased, a
// write of the wrong size or alignment, and a write-protected page. Flash reads see every
// change at once (the model has no caches).
class FlashInterface {
public:
    using Clock = std::chrono::steady_clock;
    using WriteProtected = std::function<bool(uint32_t page)>;
    // What the cells at address keep of the bytes programmed there (a weak one loses a bit).
    using Damage = std::function<void(uint32_t address, std::string& bytes)>;

    FlashInterface(Devices::FlashController controller, Memory& memory, std::vector<std::chrono::microseconds> pageTimes,
                   WriteProtected writeProtected, Damage damage);

    bool present() const { return FController.style != Devices::FlashStyle::None; }
    uint32_t registerPage() const { return FController.registers & ~0xFFFu; }
    // Registers: word accesses at aligned addresses.
    uint32_t readRegister(uint32_t address, Clock::time_point now);
    void writeRegister(uint32_t address, uint32_t value, Clock::time_point now);
    // Flash as the core reaches it: size bytes at address (1, 2 or 4).
    uint32_t readFlash(uint32_t address, unsigned size) const;
    void writeFlash(uint32_t address, unsigned size, uint32_t value, Clock::time_point now);

    bool busy(Clock::time_point now) const { return now < FBusyUntil; }
    Clock::time_point busyUntil() const { return FBusyUntil; }

private:
    struct Layout {
        uint32_t keyr, sr, cr, ar;
        uint32_t busy, endOfOperation, lock;
        uint32_t programmingError, writeProtectError, alignmentError, sizeError, sequenceError;
        uint32_t start;
        unsigned unit;                      // bytes one programming operation takes
        std::chrono::microseconds unitTime; // its typical time
    };
    static Layout layoutOf(Devices::FlashStyle style);
    void startErase(uint32_t control, Clock::time_point now);
    void program(uint32_t address, const std::vector<uint8_t>& bytes, Clock::time_point now);
    void setError(uint32_t bit) { FStatus |= bit; }
    std::optional<uint32_t> pageOfNumber(uint32_t number) const;

    Devices::FlashController FController;
    Layout FLayout;
    Memory& FMemory;
    std::vector<std::chrono::microseconds> FPageTimes;
    WriteProtected FWriteProtected;
    Damage FDamage;
    enum class Keys { Locked, FirstKeyTaken, Unlocked, LockedOut } FKeys = Keys::Locked;
    uint32_t FControl = 0;
    uint32_t FStatus = 0;
    uint32_t FAddressRegister = 0;
    Clock::time_point FBusyUntil{};
    // Double-word programming: the first word waits for the second.
    std::optional<std::pair<uint32_t, uint32_t>> FHeldWord;
};
