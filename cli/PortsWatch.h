#pragma once
#include "PortInfo.h"

// One tab-separated line of a port's details on stdout.
void printPortDetails(const PortInfo& info);

// Reports serial ports plugged in or removed until Ctrl+C: from udev's notifications on
// Linux, by listing the ports twice a second on Windows. The exit code.
int watchPorts();
