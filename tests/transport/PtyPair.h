#pragma once
#include <string>

// A pseudo-terminal for a test: the master end plays the device.
struct PtyPair {
    PtyPair();
    ~PtyPair();
    int master = -1;
    std::string slavePath;
    // Bit rate the slave side is set to, as the kernel reads it back.
    int slaveSpeed() const;
};
