#pragma once
#include "DeviceTable.h"

#include <string>
#include <vector>

// What a chip's option bytes say, in lines a person reads: the read-out protection
// level, the write-protected pages or sectors, the boot and watchdog bits, for the
// families whose layout the reference manuals give alike. bytes: the chip's whole
// option byte area, as READ MEMORY gave it. A family left out gets one line saying so.
std::vector<std::string> describeOptionBytes(const Devices::DeviceInfo& chip, const std::string& bytes);

// The option bytes whose stored complement does not match them, one text each
// ("RDP 0xA5, complement 0x00"); empty when every pair matches. Only the families that
// store a complement beside each option byte are checked: F0, F1, F3, whose chips take such
// a byte as 0xFF, and L0, L1 (a half-word and its complement in each word), whose chips flag
// it; either way it says nothing the decoding could trust. A pair left erased (0xFF, 0xFF on
// F0/F1/F3, a word of 0 on L0/L1) matches.
std::vector<std::string> inconsistentOptionBytes(const Devices::DeviceInfo& chip, const std::string& bytes);
