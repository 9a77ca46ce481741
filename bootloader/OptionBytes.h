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
// store a complement beside each option byte (F0, F1, F3) are checked: their chips take
// such a byte as 0xFF, so it says nothing the decoding could trust. A pair left erased
// (0xFF, 0xFF) matches, as the chips take it.
std::vector<std::string> inconsistentOptionBytes(const Devices::DeviceInfo& chip, const std::string& bytes);
