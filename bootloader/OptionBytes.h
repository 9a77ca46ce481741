#pragma once
#include "DeviceTable.h"

#include <string>
#include <vector>

// What a chip's option bytes say, in lines a person reads: the read-out protection
// level, the write-protected pages or sectors, the boot and watchdog bits, for the
// families whose layout the reference manuals give alike. bytes: the chip's whole
// option byte area, as READ MEMORY gave it. A family left out gets one line saying so.
std::vector<std::string> describeOptionBytes(const Devices::DeviceInfo& chip, const std::string& bytes);
