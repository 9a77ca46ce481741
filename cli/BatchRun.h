#pragma once
#include "CliOptions.h"

#include <atomic>

// Every target of options at once; interrupted stops them all. The exit code.
int runBatch(const CliOptions& options, const std::atomic<bool>& interrupted);
