#include "FakeComPortServer.h"

#include "LoopbackTcp.h"

#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr char IAC = '\xFF', SB = '\xFA', SE = '\xF0', WILL = '\xFB', DO = '\xFD', DONT = '\xFE';
enum State { Data, Iac, Verb, Sub, SubIac };
}

FakeComPortServer::FakeComPortServer(Policy policy, std::optional<bool> acceptComPort)
    : FPolicy(std::move(policy)), FAcceptComPort(acceptComPort)
{
    FListener = listenOnLoopback(FPort);
    if (::pipe(FWake) != 0)
        throw std::runtime_error("pipe");
    FThread = std::thread([this] { serve(); });
}

FakeComPortServer::~FakeComPortServer()
{
    ::write(FWake[1], "x", 1);
    FThread.join();
    for (const int fd : {FListener, FClient, FWake[0], FWake[1]})
        if (fd >= 0)
            ::close(fd);
}

void FakeComPortServer::serve()
{
    for (;;) {
        int client;
        {
            std::lock_guard lock(FMutex);
            client = FClient;
        }
        pollfd fds[2] = {{FWake[0], POLLIN, 0}, {client >= 0 ? client : FListener, POLLIN, 0}};
        ::poll(fds, 2, -1);
        if (fds[0].revents)
            return;
        if (client < 0) {
            std::lock_guard lock(FMutex);
            FClient = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
            continue;
        }
        char buffer[1024];
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        std::lock_guard lock(FMutex);
        FRaw.append(buffer, static_cast<size_t>(n));
        for (ssize_t i = 0; i < n; ++i)
            take(buffer[i]);
    }
}

// Called with the mutex held.
void FakeComPortServer::take(char c)
{
    switch (FState) {
    case Data:
        if (c == IAC)
            FState = Iac;
        else
            FData.push_back(c);
        return;
    case Iac:
        FState = c == IAC ? Data : c == SB ? Sub : Verb;
        if (c == IAC)
            FData.push_back(c);
        FSub.clear();
        FSub.push_back(c); // the verb, for Verb
        return;
    case Verb:
        FState = Data;
        if (FSub[0] == WILL && c == 44 && FAcceptComPort) {
            const std::string answer{IAC, *FAcceptComPort ? DO : DONT, 44};
            ::send(FClient, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
        return;
    case Sub:
        if (c == IAC)
            FState = SubIac;
        else
            FSub.push_back(c);
        return;
    case SubIac:
        if (c != SE) {
            FSub.push_back(c);
            FState = Sub;
            return;
        }
        FState = Data;
        // FSub: SB 44 command value...
        if (FSub.size() < 3 || FSub[1] != 44)
            return;
        FRequests.push_back(FSub.substr(2));
        if (const auto value = FPolicy(static_cast<uint8_t>(FSub[2]), FSub.substr(3))) {
            std::string answer{IAC, SB, 44, static_cast<char>(FSub[2] + 100)};
            for (const char v : *value) {
                answer.push_back(v);
                if (v == IAC)
                    answer.push_back(v);
            }
            answer += {IAC, SE};
            ::send(FClient, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
        return;
    }
}

void FakeComPortServer::send(const std::string& raw)
{
    std::lock_guard lock(FMutex);
    ::send(FClient, raw.data(), raw.size(), MSG_NOSIGNAL);
}

std::vector<std::string> FakeComPortServer::requests() const
{
    std::lock_guard lock(FMutex);
    return FRequests;
}

std::string FakeComPortServer::data() const
{
    std::lock_guard lock(FMutex);
    return FData;
}

std::string FakeComPortServer::raw() const
{
    std::lock_guard lock(FMutex);
    return FRaw;
}

bool FakeComPortServer::waitFor(const std::function<bool()>& pred, int ms) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
