#include "RamProgram.h"

namespace {

uint32_t wordIn(const Memory& memory, uint32_t address)
{
    const auto bytes = memory.read(address, 4);
    if (!bytes)
        return 0;
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t(uint8_t((*bytes)[i])) << (8 * i);
    return value;
}

bool inRam(const Memory& memory, uint32_t address)
{
    return address >= memory.ramStart() && address - memory.ramStart() < memory.ram().size();
}

std::string_view bytesOf(const std::vector<uint8_t>& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::chrono::microseconds chipTime(uint64_t instructions)
{
    return std::chrono::microseconds(instructions * 1'000'000 / RamProgram::coreClockHz);
}

} // namespace

bool RamProgram::runnable(const Memory& memory, uint32_t vectorAddress)
{
    return inRam(memory, vectorAddress) && inRam(memory, vectorAddress + 7) &&
           inRam(memory, wordIn(memory, vectorAddress + 4) & ~1u);
}

RamProgram::RamProgram(const TargetConfig& config, const Memory& memory, uint32_t vectorAddress)
    : FCore(config.core), FPeripherals(config), FRamStart(memory.ramStart()), FRamSize(memory.ram().size()),
      FBudget(config.programBudget)
{
    // The program cannot write flash (that takes the flash interface): a copy to read will do.
    FCore.mapMemory(Memory::FlashBase, bytesOf(memory.flash()), false);
    FCore.mapMemory(FRamStart, bytesOf(memory.ram()), true);
    for (const uint32_t page : FPeripherals.pages())
        FCore.mapRegisters(
            page,
            [this](uint32_t address) {
                const uint32_t value = FPeripherals.read(address);
                if (FPeripherals.waiting())
                    FCore.stop();
                return value;
            },
            [this](uint32_t address, uint32_t value) {
                FPeripherals.write(address, value);
                if (FPeripherals.resetRequested())
                    FCore.stop();
            });
    // What GO does: the stack pointer and the entry from the vector table.
    FCore.setStackPointer(wordIn(memory, vectorAddress));
    FCore.setProgramCounter(wordIn(memory, vectorAddress + 4));
    if (config.hardwareWatchdog)
        FWatchdogPeriod = *config.hardwareWatchdog;
}

RamProgram::Outcome RamProgram::start(Clock::time_point at)
{
    // The bootloader refreshed the watchdog up to the jump.
    FLastRefresh = at;
    return runFrom(at);
}

RamProgram::Outcome RamProgram::receive(uint8_t byte, Clock::time_point at)
{
    // A program that polls for bytes and refreshes as it goes kept the watchdog quiet
    // until this byte came; any other has let it run since its last refresh.
    if (!FHalted && FPeripherals.waiting() && FPeripherals.refreshesWhileWaiting())
        FLastRefresh = at;
    if (watchdogExpired(at))
        return {{}, {}, End::WatchdogReset, false};
    if (FHalted)
        return {{}, {}, End::Halted, false};
    FPeripherals.receive(byte);
    return runFrom(at);
}

RamProgram::Outcome RamProgram::runFrom(Clock::time_point at)
{
    bool watchdogBit = false;
    const CortexCore::Run run = FCore.run(FBudget, [&](uint64_t executed) {
        const Clock::time_point now = at + chipTime(executed);
        if (FPeripherals.takeRefresh())
            FLastRefresh = now;
        watchdogBit = watchdogExpired(now);
        return !watchdogBit;
    });
    Outcome outcome{FPeripherals.takeSent(), chipTime(run.executed), End::Waiting};
    if (watchdogBit)
        outcome.end = End::WatchdogReset;
    else if (FPeripherals.resetRequested())
        outcome.end = End::Reset;
    else if (run.end != CortexCore::End::Asked)
        outcome.end = End::Halted;
    FHalted = outcome.end == End::Halted;
    return outcome;
}

bool RamProgram::watchdogExpired(Clock::time_point now) const
{
    return FWatchdogPeriod && now - FLastRefresh > *FWatchdogPeriod;
}

std::string RamProgram::ram() const { return FCore.readMemory(FRamStart, FRamSize); }
