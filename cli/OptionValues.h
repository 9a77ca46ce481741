#pragma once
// Readers of the values options take: each says nothing (or false) for a value it refuses.
#include "CliOptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// "0-7,12": page or sector numbers up to 0xFFFF, sorted, without repeats.
std::optional<std::vector<uint32_t>> numberList(const std::string& text);

// Decimal digits only, from low to high.
bool isDecimal(const std::string& text, long low, long high);

// Decimal, or hexadecimal after 0x, up to 0xFFFFFFFF.
std::optional<uint32_t> number32(const std::string& text);

// IP:PORT of a module.
std::optional<TargetLink> moduleLink(const std::string& text);

// A bench's list of targets: one link a line, a module as IP:PORT, anything else a
// port; blank lines and lines starting with '#' skipped. Adds them to targets.
bool readTargets(const std::string& path, std::vector<TargetLink>& targets, std::string& error);
