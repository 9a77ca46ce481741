#include "RamProgram.h"

#include "RamProgramClock.h"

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

std::chrono::nanoseconds chipTime(uint64_t instructions)
{
    return std::chrono::nanoseconds(instructions * 1'000'000'000 / RamProgramClock::instructionHz);
}

} // namespace

bool RamProgram::runnable(const Memory& memory, uint32_t vectorAddress)
{
    return inRam(memory, vectorAddress) && inRam(memory, vectorAddress + 7) &&
           inRam(memory, wordIn(memory, vectorAddress + 4) & ~1u);
}

RamProgram::RamProgram(const TargetConfig& config, Memory& memory, std::vector<std::chrono::microseconds> pageTimes,
                       FlashInterface::WriteProtected writeProtected, FlashInterface::Damage damage,
                       uint32_t vectorAddress)
    : FFlash(config.flashController, memory, std::move(pageTimes), std::move(writeProtected), std::move(damage)),
      FCore(config.core),
      FPeripherals(config, FFlash), FRamStart(memory.ramStart()), FRamSize(memory.ram().size()),
      FBudget(config.programBudget)
{
    FCore.mapDevice(
        Memory::FlashBase, static_cast<uint32_t>(memory.flash().size()),
        [this](uint32_t address, unsigned size) { return FPeripherals.readFlash(address, size); },
        [this](uint32_t address, unsigned size, uint32_t value) { FPeripherals.writeFlash(address, size, value); });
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
    FChipTime = at;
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
    // The line was quiet since the last run: where the program counts the ticks of that
    // time, it lives through them first.
    Outcome idle;
    if (FPeripherals.tickDueBy(at)) {
        FPeripherals.allowIdle(at - FChipTime);
        idle = runFrom(FChipTime);
        if (idle.end != End::Waiting) {
            idle.ran = false;
            return idle;
        }
    }
    FPeripherals.receive(byte);
    Outcome outcome = runFrom(std::max(at, FChipTime));
    // What the program did while the line was quiet comes first.
    outcome.sent = idle.sent + outcome.sent;
    if (!outcome.lineRate)
        outcome.lineRate = idle.lineRate;
    return outcome;
}

RamProgram::Outcome RamProgram::runFrom(Clock::time_point at)
{
    bool watchdogBit = false;
    FPeripherals.beginRun(at);
    const CortexCore::Run run = FCore.run(FBudget, [&](uint64_t executed) {
        FPeripherals.setRunTime(chipTime(executed));
        if (FPeripherals.takeRefresh())
            FLastRefresh = FPeripherals.now();
        watchdogBit = watchdogExpired(FPeripherals.now());
        return !watchdogBit;
    });
    FPeripherals.setRunTime(chipTime(run.executed));
    FChipTime = FPeripherals.waiting() ? std::min(FPeripherals.now(), FPeripherals.waitingSince()) : FPeripherals.now();
    Outcome outcome{FPeripherals.takeSent(), std::chrono::duration_cast<std::chrono::microseconds>(FChipTime - at),
                    End::Waiting};
    outcome.lineRate = FPeripherals.takeRateChange();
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
