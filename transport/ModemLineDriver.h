#pragma once
#include "BootLineWiring.h"

// Sets a serial port's modem lines. The port drives its own lines unless it is
// given one of these: a test connects a port without lines (a pseudo-terminal)
// to a simulated board this way.
class ModemLineDriver {
public:
    virtual ~ModemLineDriver() = default;
    // 0, or the errno of the failure.
    virtual int set(ModemLine line, bool asserted) = 0;
};
