#include "PtyClient.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

PtyClient::PtyClient(const std::string& path) : FFd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC))
{
    if (FFd < 0)
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    termios mode{};
    ::tcgetattr(FFd, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(FFd, TCSANOW, &mode);
}

PtyClient::~PtyClient()
{
    ::close(FFd);
}

void PtyClient::send(const std::string& data)
{
    if (::write(FFd, data.data(), data.size()) != static_cast<ssize_t>(data.size()))
        throw std::runtime_error("short write to the pseudo-terminal");
}

std::string PtyClient::receive(size_t count, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string got;
    while (got.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{FFd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[512];
        const ssize_t n = ::read(FFd, buffer, std::min(sizeof buffer, count - got.size()));
        if (n <= 0)
            break;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}
