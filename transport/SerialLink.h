#pragma once
#include "Link.h"

// A serial port as the command run drives it.
class SerialLink : public Link {
public:
    // Write time-out in milliseconds.
    virtual void SetDeadlockTimeout(int ms) = 0;
    virtual void Connect(const std::string& portName) = 0;
    // bits: data bits; parity: 'N', 'E' or 'O'; stop: 0 = one stop bit, 2 = two.
    virtual void Config(int baud, int bits, char parity, int stop, bool softFlow, bool hardFlow) = 0;
};
