#pragma once
#include <string>

// A usage error: one line saying what is wrong and where the help is, on stderr;
// returns the usage exit code. group: the command whose --help to point at, if any.
int usageError(const std::string& message, const std::string& group = "");
