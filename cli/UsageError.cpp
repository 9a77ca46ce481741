#include "UsageError.h"

#include "CliOptions.h"

#include <iostream>

int usageError(const std::string& message, const std::string& group)
{
    std::cerr << "RoZevuvivuzuVEZ32-cli: " << message << "\nTry 'RoZevuvivuzuVEZ32-cli "
              << (group.empty() ? "" : group + " ") << "--help' for more information.\n";
    return ExitCode::Usage;
}
