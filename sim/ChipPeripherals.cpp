#include "ChipPeripherals.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint32_t pageOf(uint32_t address) { return address & ~0xFFFu; }
constexpr uint32_t usartSize = 0x400;

// What the bootloader leaves in a USART it listens on, as far as a program reads it.
struct LayoutRegisters {
    uint32_t status, receive, transmit, control;
    uint32_t controlValue; // enabled, receiving and transmitting 9-bit frames with even parity
};

LayoutRegisters registersOf(Devices::UsartLayout layout)
{
    if (layout == Devices::UsartLayout::StatusData)
        return {0x00, 0x04, 0x04, 0x0C, 1u << 13 | 1u << 12 | 1u << 10 | 1u << 3 | 1u << 2};
    return {0x1C, 0x24, 0x28, 0x00, 1u << 0 | 1u << 12 | 1u << 10 | 1u << 3 | 1u << 2};
}

constexpr uint32_t rxne = 1u << 5;
constexpr uint32_t tc = 1u << 6;
constexpr uint32_t txe = 1u << 7;

constexpr uint32_t aircr = 0xE000ED0C;
constexpr uint32_t aircrKey = 0x05FA0000;
constexpr uint32_t sysResetReq = 1u << 2;
constexpr uint32_t watchdogRefresh = 0xAAAA;

} // namespace

ChipPeripherals::ChipPeripherals(const TargetConfig& config)
    : FLayout(config.usartLayout), FWatchdogKey(config.watchdogKey)
{
    for (size_t i = 0; i < config.usarts.size(); ++i)
        FUsarts.push_back({config.usarts[i], i == config.lineUsart});
}

std::vector<uint32_t> ChipPeripherals::pages() const
{
    std::vector<uint32_t> pages{pageOf(FWatchdogKey), pageOf(aircr)};
    for (const Usart& usart : FUsarts)
        pages.push_back(pageOf(usart.base));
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

uint32_t ChipPeripherals::read(uint32_t address)
{
    if (const Usart* usart = usartAt(address))
        return readUsart(*usart, address - usart->base);
    return 0;
}

void ChipPeripherals::write(uint32_t address, uint32_t value)
{
    if (const Usart* usart = usartAt(address)) {
        writeUsart(*usart, address - usart->base, value);
    } else if (address == FWatchdogKey && (value & 0xFFFF) == watchdogRefresh) {
        FRefreshed = true;
        FRefreshedInLoop = true;
    } else if (address == aircr && (value & 0xFFFF0000) == aircrKey && (value & sysResetReq)) {
        FResetRequested = true;
    }
}

uint32_t ChipPeripherals::readUsart(const Usart& usart, uint32_t offset)
{
    const LayoutRegisters registers = registersOf(FLayout);
    // The transmitter empties at once here: the wire in front paces what leaves.
    if (offset == registers.status) {
        const bool full = usart.line && FReceived;
        if (!full) {
            FWaiting = FFirstEmptyPoll == usart.base;
            if (!FFirstEmptyPoll) {
                FFirstEmptyPoll = usart.base;
                FRefreshedInLoop = false;
            }
        }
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
    return offset == registers.control ? registers.controlValue : 0;
}

void ChipPeripherals::writeUsart(const Usart& usart, uint32_t offset, uint32_t value)
{
    if (offset != registersOf(FLayout).transmit || !usart.line)
        return;
    FSent += static_cast<char>(value & 0xFF);
    noteActivity();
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
