#pragma once
#include "TargetConfig.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The registers a program in RAM reaches on the simulated chip: the USARTs the bootloader
// left enabled at its rate (one of them on the line to the host; what is written to the
// others goes nowhere), the independent watchdog's key register and the system control
// block's reset request. Registers of no interest read 0 and ignore writes.
class ChipPeripherals {
public:
    explicit ChipPeripherals(const TargetConfig& config);

    // The 4 KiB pages that hold these registers.
    std::vector<uint32_t> pages() const;
    uint32_t read(uint32_t address);
    void write(uint32_t address, uint32_t value);

    // A byte from the host has reached the line USART's receive register.
    void receive(uint8_t byte);
    // What the program has written to the line USART since the last take.
    std::string takeSent();
    // The program polls for a byte that has not come: it read the same empty status
    // register twice since the last byte it took or sent, having gone once round its loop.
    bool waiting() const { return FWaiting; }
    // Whether that loop refreshed the watchdog (so it does so as long as it waits).
    bool refreshesWhileWaiting() const { return FRefreshedInLoop; }
    // Whether the watchdog was refreshed since the last ask.
    bool takeRefresh();
    bool resetRequested() const { return FResetRequested; }

private:
    struct Usart {
        uint32_t base;
        bool line;
    };
    const Usart* usartAt(uint32_t address) const;
    uint32_t readUsart(const Usart& usart, uint32_t offset);
    void writeUsart(const Usart& usart, uint32_t offset, uint32_t value);
    void noteActivity();

    Devices::UsartLayout FLayout;
    std::vector<Usart> FUsarts;
    uint32_t FWatchdogKey;
    std::optional<uint8_t> FReceived;
    std::string FSent;
    std::optional<uint32_t> FFirstEmptyPoll;
    bool FRefreshedInLoop = false;
    bool FWaiting = false;
    bool FRefreshed = false;
    bool FResetRequested = false;
};
