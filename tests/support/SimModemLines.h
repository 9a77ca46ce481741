#pragma once
#include "ModemLineDriver.h"
#include "UdpSocket.h"

#include <mutex>
#include <string>

// The modem lines of a serial port that has none (a pseudo-terminal), carried to the
// simulated board of `stm32-sim serial --boot-lines` over its datagram channel.
// Each change waits for the board's "OK", so it has acted before the next byte.
class SimModemLines : public ModemLineDriver {
public:
    // address: what the simulator printed after "LINES ", "127.0.0.1:<port>".
    explicit SimModemLines(const std::string& address);
    int set(ModemLine line, bool asserted) override;

private:
    std::mutex FLock;
    UdpSocket FSocket;
};
