#pragma once

// How a serial line frames its bytes, and at what rate.
struct LineFormat {
    int baud = 0;
    int dataBits = 8;
    char parity = 'N'; // 'N', 'E' or 'O'
    int stopBits = 1;  // 1 or 2
    bool softFlow = false;
    bool hardFlow = false;
};
