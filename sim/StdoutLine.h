#pragma once
#include <string_view>

// One line on stdout, flushed at once: tests and scripts wait for these.
void printLine(std::string_view line);
