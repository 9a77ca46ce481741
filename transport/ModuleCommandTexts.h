#pragma once
#include <string>

// What a bridge module takes on its command port besides the bootloader bytes on
// its data port. The module answers none of these.
namespace ModuleCommandTexts {
constexpr const char* CommandPort = "48899";
// The module's replies to the target's bytes come to this local port.
constexpr const char* LocalDataPort = "8888";
constexpr const char* Reset = "AT+RST?\r";
constexpr const char* Boot0High = "AT+BOOT0_HI?\r";
constexpr const char* Boot0Low = "AT+BOOT0_LO?\r";
inline std::string progress(int percent) { return "AT+PROGBARPR=" + std::to_string(percent) + ",0"; }
// title: the display's three fields, comma-separated ("STM32,erase,FLASH").
inline std::string title(const std::string& fields) { return "AT+PROGBARTITLE=" + fields; }
}
