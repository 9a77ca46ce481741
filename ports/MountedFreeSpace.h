#pragma once
#include <cstdint>
#include <string>

// Bytes free for an ordinary user on the file system mounted from devNode; -1 when it is not mounted.
int64_t mountedFreeSpace(const std::string& devNode);
