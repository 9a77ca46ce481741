#pragma once
#include <string>

// The system's own words for an error code (GetLastError, WSAGetLastError), without the line end.
std::string systemErrorText(unsigned long code);
