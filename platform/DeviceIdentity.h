#pragma once
#include <string>

// What stays the same however a serial device is named, so that one board given under
// two names is seen as one: on Linux the device number after following links (a
// file's device and inode); on Windows the name without the device namespace prefix
// (\\.\COM5 is COM5), in capitals. A name that cannot be looked at stands for itself.
std::string deviceIdentity(const std::string& name);
