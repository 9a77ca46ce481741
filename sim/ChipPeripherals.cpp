#include "ChipPeripherals.h"

#include "RamProgramClock.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint32_t pageOf(uint32_t address) { return address & ~0xFFFu; }
constexpr uint32_t usartSize = 0x400;

// What the bootloader leaves in a USART it listens on, as far as a program reads it.
struct LayoutRegisters {
    uint32_t status, receive, transmit, control, baudRate;
    uint32_t controlValue; // enabled, receiving and transmitting 9-bit frames with even parity
};

LayoutRegisters registersOf(Devices::UsartLayout layout)
{
    if (layout == Devices::UsartLayout::StatusData)
        return {0x00, 0x04, 0x04, 0x0C, 0x08, 1u << 13 | 1u << 12 | 1u << 10 | 1u << 3 | 1u << 2};
    return {0x1C, 0x24, 0x28, 0x00, 0x0C, 1u << 0 | 1u << 12 | 1u << 10 | 1u << 3 | 1u << 2};
}

constexpr uint32_t rxne = 1u << 5;
constexpr uint32_t tc = 1u << 6;
constexpr uint32_t txe = 1u << 7;
constexpr uint32_t over8 = 1u << 15;

constexpr uint32_t sysTickControl = 0xE000E010;
constexpr uint32_t sysTickReload = 0xE000E014;
constexpr uint32_t sysTickCurrent = 0xE000E018;
constexpr uint32_t sysTickEnable = 1u << 0;
constexpr uint32_t sysTickCountFlag = 1u << 16;
constexpr uint32_t aircr = 0xE000ED0C;
constexpr uint32_t aircrKey = 0x05FA0000;
constexpr uint32_t sysResetReq = 1u << 2;
constexpr uint32_t watchdogRefresh = 0xAAAA;

} // namespace

ChipPeripherals::ChipPeripherals(const TargetConfig& config, FlashInterface& flash)
    : FLayout(config.usartLayout), FWatchdogKey(config.watchdogKey),
      FBaudRateRegister(static_cast<uint32_t>((RamProgramClock::peripheralHz + config.lineBaud / 2) / config.lineBaud)),
      FLineControl(registersOf(config.usartLayout).controlValue), FFlash(flash)
{
    for (size_t i = 0; i < config.usarts.size(); ++i)
        FUsarts.push_back({config.usarts[i], i == config.lineUsart});
}

std::vector<uint32_t> ChipPeripherals::pages() const
{
    std::vector<uint32_t> pages{pageOf(FWatchdogKey), pageOf(aircr)};
    for (const Usart& usart : FUsarts)
        pages.push_back(pageOf(usart.base));
    if (FFlash.present())
        pages.push_back(FFlash.registerPage());
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

const ChipPeripherals::Usart* ChipPeripherals::usartAt(uint32_t address) const
{
    for (const Usart& usart : FUsarts)
        if (address >= usart.base && address - usart.base < usartSize)
            return &usart;
    return nullptr;
}

void ChipPeripherals::beginRun(Clock::time_point at)
{
    FRunStart = at;
    FRan = {};
    FSkipped = {};
}

uint32_t ChipPeripherals::read(uint32_t address)
{
    if (const Usart* usart = usartAt(address))
        return readUsart(*usart, address - usart->base);
    if (FFlash.present() && pageOf(address) == FFlash.registerPage()) {
        // A program polling for the end of an operation does nothing else until it ends.
        if (FFlash.busy(now()))
            FSkipped += FFlash.busyUntil() - now();
        noteActivity();
        return FFlash.readRegister(address, now());
    }
    if (address >= sysTickControl && address <= sysTickCurrent)
        return readSysTick(address);
    return 0;
}

void ChipPeripherals::write(uint32_t address, uint32_t value)
{
    if (const Usart* usart = usartAt(address)) {
        writeUsart(*usart, address - usart->base, value);
    } else if (FFlash.present() && pageOf(address) == FFlash.registerPage()) {
        noteActivity();
        FFlash.writeRegister(address, value, now());
    } else if (address >= sysTickControl && address <= sysTickCurrent) {
        writeSysTick(address, value);
    } else if (address == FWatchdogKey && (value & 0xFFFF) == watchdogRefresh) {
        FRefreshed = true;
        FRefreshedInLoop = true;
    } else if (address == aircr && (value & 0xFFFF0000) == aircrKey && (value & sysResetReq)) {
        FResetRequested = true;
    }
}

uint32_t ChipPeripherals::readFlash(uint32_t address, unsigned size)
{
    noteActivity();
    return FFlash.readFlash(address, size);
}

void ChipPeripherals::writeFlash(uint32_t address, unsigned size, uint32_t value)
{
    noteActivity();
    FFlash.writeFlash(address, size, value, now());
}

ChipPeripherals::Clock::duration ChipPeripherals::tickPeriod() const
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(
        (uint64_t{FSysTickReload} + 1) * 1'000'000'000 / RamProgramClock::coreHz));
}

bool ChipPeripherals::tickDueBy(Clock::time_point then) const
{
    return (FSysTickControl & sysTickEnable) && then >= FSysTickWrap + tickPeriod();
}

uint32_t ChipPeripherals::readSysTick(uint32_t address)
{
    const bool on = FSysTickControl & sysTickEnable;
    if (address == sysTickReload)
        return FSysTickReload;
    if (address == sysTickCurrent) {
        if (!on)
            return 0;
        const auto into = now() - FSysTickWrap;
        const uint64_t ticks = uint64_t(std::chrono::nanoseconds(into).count()) * RamProgramClock::coreHz / 1'000'000'000;
        return FSysTickReload - static_cast<uint32_t>(ticks % (uint64_t{FSysTickReload} + 1));
    }
    FSysTickReadSincePoll = true;
    uint32_t control = FSysTickControl;
    if (on && now() - FSysTickWrap >= tickPeriod()) {
        // COUNTFLAG: the counter reached 0 since the last read; reading clears it.
        const auto periods = (now() - FSysTickWrap) / tickPeriod();
        FSysTickWrap += periods * tickPeriod();
        control |= sysTickCountFlag;
        noteActivity();
    }
    return control;
}

void ChipPeripherals::writeSysTick(uint32_t address, uint32_t value)
{
    if (address == sysTickControl) {
        if ((value & sysTickEnable) && !(FSysTickControl & sysTickEnable))
            FSysTickWrap = now();
        FSysTickControl = value & 0x7;
    } else if (address == sysTickReload) {
        FSysTickReload = value & 0xFFFFFF;
    } else {
        FSysTickWrap = now(); // any write clears the counter
    }
}

uint32_t ChipPeripherals::readUsart(const Usart& usart, uint32_t offset)
{
    const LayoutRegisters registers = registersOf(FLayout);
    // The transmitter empties at once here: the wire in front paces what leaves.
    if (offset == registers.status) {
        const bool full = usart.line && FReceived;
        if (!full)
            pollEmpty(usart.base);
        return txe | tc | (full ? rxne : 0);
    }
    if (offset == registers.receive) {
        const uint32_t byte = usart.line && FReceived ? *FReceived : 0;
        if (usart.line && FReceived) {
            FReceived.reset();
            noteActivity();
        }
        return byte;
    }
    if (offset == registers.baudRate)
        return usart.line ? FBaudRateRegister : 0;
    if (offset == registers.control)
        return usart.line ? FLineControl : registers.controlValue;
    return 0;
}

void ChipPeripherals::pollEmpty(uint32_t usart)
{
    if (FFirstEmptyPoll != usart) {
        if (!FFirstEmptyPoll) {
            FFirstEmptyPoll = usart;
            FWaitingSince = now();
            FRefreshedInLoop = false;
            FSysTickReadSincePoll = false;
        }
        FWaiting = false;
        return;
    }
    if ((FSysTickControl & sysTickEnable) && !std::exchange(FSysTickReadSincePoll, false)) {
        FWaiting = false; // polled inside its work, not in its waiting loop
        return;
    }
    if (FIdleLeft > Clock::duration::zero()) {
        // The program lives through its idle time: to the next tick where it counts them.
        Clock::duration step = FIdleLeft;
        if (FSysTickControl & sysTickEnable)
            step = std::min(step, FSysTickWrap + tickPeriod() - now());
        step = std::max(step, Clock::duration(1));
        FSkipped += step;
        FIdleLeft -= std::min(step, FIdleLeft);
        FWaiting = false;
        FWaitingSince = now();
        return;
    }
    FWaiting = true;
}

void ChipPeripherals::writeUsart(const Usart& usart, uint32_t offset, uint32_t value)
{
    const LayoutRegisters registers = registersOf(FLayout);
    if (!usart.line)
        return;
    if (offset == registers.baudRate) {
        FBaudRateRegister = value & 0xFFFF;
        FRateChanged = true;
    } else if (offset == registers.control) {
        FRateChanged = FRateChanged || ((FLineControl ^ value) & over8) != 0;
        FLineControl = value;
    } else if (offset == registers.transmit) {
        FSent += static_cast<char>(value & 0xFF);
        noteActivity();
    }
}

std::optional<unsigned> ChipPeripherals::takeRateChange()
{
    if (!std::exchange(FRateChanged, false))
        return std::nullopt;
    // Oversampling by 8 halves the divider's fraction: BRR[2:0] holds USARTDIV[3:1].
    const bool by8 = FLineControl & over8;
    const uint32_t divider = by8 ? (FBaudRateRegister & 0xFFF0) | (FBaudRateRegister & 0x7) << 1 : FBaudRateRegister;
    if (divider == 0)
        return 0u;
    return static_cast<unsigned>((by8 ? 2 : 1) * RamProgramClock::peripheralHz / divider);
}

void ChipPeripherals::noteActivity()
{
    FFirstEmptyPoll.reset();
    FWaiting = false;
}

void ChipPeripherals::receive(uint8_t byte)
{
    // A byte the program has not taken yet is overrun by this one, as on the chip.
    FReceived = byte;
    noteActivity();
}

std::string ChipPeripherals::takeSent() { return std::exchange(FSent, std::string()); }

bool ChipPeripherals::takeRefresh() { return std::exchange(FRefreshed, false); }
