#pragma once
#include <chrono>
#include <optional>
#include <poll.h>
#include <vector>

// poll() that waits until deadline at the latest, or without limit when
// there is none. Returns poll's result; interruptions count as nothing ready.
int pollUntil(std::vector<pollfd>& fds, std::optional<std::chrono::steady_clock::time_point> deadline);
