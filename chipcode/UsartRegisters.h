#pragma once
#include "DeviceTable.h"

#include <cstdint>

// Where a program on the chip finds a USART's registers, as offsets from its base.
struct UsartRegisters {
    uint32_t status, receive, transmit, control, enableBit;
    uint32_t clear;    // the error flag clear register; 0: errors clear as status and data are read
    uint32_t baudRate; // BRR
};

constexpr UsartRegisters usartRegistersOf(Devices::UsartLayout layout)
{
    if (layout == Devices::UsartLayout::StatusData)
        return {0x00, 0x04, 0x04, 0x0C, 1u << 13, 0, 0x08};
    return {0x1C, 0x24, 0x28, 0x00, 1u << 0, 0x20, 0x0C};
}
