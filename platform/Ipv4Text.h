#pragma once
#include <cstdint>
#include <optional>
#include <string>

// Dotted IPv4 text ("192.168.4.1") as a number in host order and back, without the
// socket library: four decimal fields 0..255, no leading zeros, nothing else.
std::optional<uint32_t> parseIpv4(const std::string& text);
std::string ipv4Text(uint32_t address);
