#pragma once
#include "DeviceTable.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

struct uc_struct;

// An emulated Cortex-M core (Unicorn 2 in its M-profile Thumb mode) of the chip's kind:
// memory mapped as plain bytes, pages of peripheral registers served by functions, and
// runs that end when asked to, when their instruction budget is spent, or on a fault.
class CortexCore {
public:
    // Word accesses at aligned addresses; a narrower access reads or writes its part of the word.
    using ReadRegister = std::function<uint32_t(uint32_t address)>;
    using WriteRegister = std::function<void(uint32_t address, uint32_t value)>;
    // Asked before each block of instructions with the instructions run so far in this
    // run; false ends the run there.
    using Progress = std::function<bool(uint64_t executed)>;
    // Accesses of size bytes (1, 2 or 4) to a device mapped over a range.
    using ReadAccess = std::function<uint32_t(uint32_t address, unsigned size)>;
    using WriteAccess = std::function<void(uint32_t address, unsigned size, uint32_t value)>;

    explicit CortexCore(Devices::Core core);
    ~CortexCore();
    CortexCore(const CortexCore&) = delete;
    CortexCore& operator=(const CortexCore&) = delete;

    // The bytes at address, in whole 4 KiB pages (zero after the bytes).
    void mapMemory(uint32_t address, std::string_view bytes, bool writable);
    std::string readMemory(uint32_t address, size_t count) const;
    // Every access to the 4 KiB page at page goes to read or write.
    void mapRegisters(uint32_t page, ReadRegister read, WriteRegister write);
    // Every access to [address, address + size), rounded up to whole pages, goes to read or write.
    void mapDevice(uint32_t address, uint32_t size, ReadAccess read, WriteAccess write);

    void setStackPointer(uint32_t value);
    // Where the next run starts (a Thumb address, its lowest bit set or not).
    void setProgramCounter(uint32_t value);

    enum class End { Asked, BudgetSpent, Fault };
    struct Run {
        End end = End::Asked;
        uint64_t executed = 0; // instructions, taken as two bytes of Thumb code each
        std::string fault;
    };
    // Runs from the program counter until stop() (from a register function or progress),
    // until budget instructions have run, or until the program faults.
    Run run(uint64_t budget, const Progress& progress);
    void stop();

private:
    struct RegisterPage {
        uint32_t page;
        ReadRegister read;
        WriteRegister write;
    };
    struct Device {
        uint32_t address;
        ReadAccess read;
        WriteAccess write;
    };
    static uint64_t readHook(uc_struct* uc, uint64_t offset, unsigned size, void* page);
    static uint64_t deviceRead(uc_struct* uc, uint64_t offset, unsigned size, void* device);
    static void deviceWrite(uc_struct* uc, uint64_t offset, unsigned size, uint64_t value, void* device);
    static void writeHook(uc_struct* uc, uint64_t offset, unsigned size, uint64_t value, void* page);
    static void blockHook(uc_struct* uc, uint64_t address, uint32_t size, void* core);

    uc_struct* FUc = nullptr;
    std::deque<RegisterPage> FPages; // their addresses are the hooks' user data
    std::deque<Device> FDevices;     // and so are these
    uint64_t FExecuted = 0;
    uint64_t FBudget = 0;
    bool FBudgetSpent = false;
    const Progress* FProgress = nullptr;
};
