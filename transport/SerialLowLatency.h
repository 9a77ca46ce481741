#pragma once
#include <memory>
#include <string>

// The serial driver's low-latency mode: a USB serial adapter holds received bytes back
// for its latency timer (16 ms by default on common chips) unless the driver is asked
// to pass them on at once, and every exchange with a bootloader waits for its reply.
// On Linux it is the ASYNC_LOW_LATENCY flag of the driver's settings (TIOCGSERIAL /
// TIOCSSERIAL). Behind this interface so that tests can stand in for a driver: a
// pseudo-terminal has no such flag.
class SerialLowLatency {
public:
    virtual ~SerialLowLatency() = default;
    // 0 with the flag's state, or the system's code when the driver keeps no such flag.
    virtual int get(int fd, bool& on) = 0;
    // 0, or the system's code of the refusal; the driver's other settings stay as they are.
    virtual int set(int fd, bool on) = 0;
    // A pseudo-terminal has no adapter that could hold bytes back.
    virtual bool pseudoTerminal(int fd) = 0;
};

// The system's own: the driver's settings on Linux.
std::shared_ptr<SerialLowLatency> systemSerialLowLatency();

// Asks a port's driver for low latency when the port opens and leaves the flag as it
// was when it closes.
class LowLatencyRequest {
public:
    // shownName: the port's name in the reason it could not be had.
    void ask(SerialLowLatency& driver, int fd, const std::string& shownName);
    void restore(SerialLowLatency& driver, int fd);
    // Why the port has no low latency; empty when it has it or needs none (a pseudo-terminal).
    const std::string& missing() const { return FMissing; }

private:
    bool FSetHere = false; // the flag was off and this request turned it on
    std::string FMissing;
};
