#pragma once
#include "Options.h"

#include <functional>

// Serves options.count targets, each in a process of its own made from options with
// its own number (1 to N): a module's address counts up from --ip, a dump file gets
// ".N". Returns the exit code once SIGINT or SIGTERM has ended them all.
int serveFleet(const SimOptions& options, const std::function<int(const SimOptions&)>& serveOne);
