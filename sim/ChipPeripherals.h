#pragma once
#include "FlashInterface.h"
#include "TargetConfig.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The registers a program in RAM reaches on the simulated chip: the USARTs the bootloader
// left enabled at its rate (one of them on the line to the host; what is written to the
// others goes nowhere), the independent watchdog's key register, SysTick, the system
// control block's reset request and the flash controller. Registers of no interest read
// 0 and ignore writes.
//
// Time on the chip runs with the program's instructions, and jumps where the program can
// only wait: to the end of a flash operation it polls for, and, while it polls an empty
// line, through the idle time it was given (a tick of SysTick at a time, so that a
// program counting ticks sees each).
class ChipPeripherals {
public:
    using Clock = std::chrono::steady_clock;

    ChipPeripherals(const TargetConfig& config, FlashInterface& flash);

    // The 4 KiB pages that hold these registers.
    std::vector<uint32_t> pages() const;
    uint32_t read(uint32_t address);
    void write(uint32_t address, uint32_t value);
    // Flash through the controller.
    uint32_t readFlash(uint32_t address, unsigned size);
    void writeFlash(uint32_t address, unsigned size, uint32_t value);

    // A run of the program starts at at; its instructions so far took ran.
    void beginRun(Clock::time_point at);
    void setRunTime(std::chrono::nanoseconds ran) { FRan = ran; }
    Clock::time_point now() const { return FRunStart + FRan + FSkipped; }
    // Time that passed on the chip with nothing on the line: the program lives through it
    // when it next polls the line.
    void allowIdle(Clock::duration idle) { FIdleLeft = idle; }
    // Whether SysTick counts, and a tick of it falls due by then.
    bool tickDueBy(Clock::time_point then) const;

    // A byte from the host has reached the line USART's receive register.
    void receive(uint8_t byte);
    // What the program has written to the line USART since the last take.
    std::string takeSent();
    // The program polls for a byte that has not come: it read the same empty status
    // register twice since the last byte it took or sent, having gone once round its
    // loop, with no flash access, tick or idle time in between; a program that counts
    // time with SysTick also read SysTick in between (it polls the line inside its work too).
    bool waiting() const { return FWaiting; }
    // Since when it waits: the loop it went round to tell is no work of the chip's.
    Clock::time_point waitingSince() const { return FWaitingSince; }
    // Whether that loop refreshed the watchdog (so it does so as long as it waits).
    bool refreshesWhileWaiting() const { return FRefreshedInLoop; }
    // Whether the watchdog was refreshed since the last ask.
    bool takeRefresh();
    bool resetRequested() const { return FResetRequested; }
    // The line's rate where the program set another divider (or oversampling) since the last ask.
    std::optional<unsigned> takeRateChange();

private:
    struct Usart {
        uint32_t base;
        bool line;
    };
    const Usart* usartAt(uint32_t address) const;
    uint32_t readUsart(const Usart& usart, uint32_t offset);
    void writeUsart(const Usart& usart, uint32_t offset, uint32_t value);
    void pollEmpty(uint32_t usart);
    uint32_t readSysTick(uint32_t address);
    void writeSysTick(uint32_t address, uint32_t value);
    Clock::duration tickPeriod() const;
    void noteActivity();

    Devices::UsartLayout FLayout;
    std::vector<Usart> FUsarts;
    uint32_t FWatchdogKey;
    uint32_t FBaudRateRegister;
    uint32_t FLineControl; // control register 1 of the line USART
    bool FRateChanged = false;
    FlashInterface& FFlash;
    std::optional<uint8_t> FReceived;
    std::string FSent;
    std::optional<uint32_t> FFirstEmptyPoll;
    Clock::time_point FWaitingSince{};
    bool FRefreshedInLoop = false;
    bool FWaiting = false;
    bool FRefreshed = false;
    bool FResetRequested = false;
    bool FSysTickReadSincePoll = false;

    Clock::time_point FRunStart{};
    std::chrono::nanoseconds FRan{0};
    Clock::duration FSkipped{0};
    Clock::duration FIdleLeft{0};

    uint32_t FSysTickControl = 0;
    uint32_t FSysTickReload = 0;
    Clock::time_point FSysTickWrap{}; // the start of the period under way
};
