#include "PollUntil.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

int pollUntil(std::vector<pollfd>& fds, std::optional<std::chrono::steady_clock::time_point> deadline)
{
    timespec limit{};
    if (deadline) {
        const auto left = std::max(std::chrono::nanoseconds(0), std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                                    *deadline - std::chrono::steady_clock::now()));
        limit.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
        limit.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
    }
    const int ready = ::ppoll(fds.data(), fds.size(), deadline ? &limit : nullptr, nullptr);
    return ready < 0 && errno == EINTR ? 0 : ready;
}
