#include "ModuleReplyHub.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

std::string ModuleReplyHub::Mailbox::take(int ms)
{
    std::unique_lock lock(FMutex);
    if (!FArrived.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms), [this] { return !FDatagrams.empty(); }))
        return {};
    std::string datagram = std::move(FDatagrams.front());
    FDatagrams.pop_front();
    return datagram;
}

bool ModuleReplyHub::Mailbox::waitForOne(int ms)
{
    std::unique_lock lock(FMutex);
    return FArrived.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms), [this] { return !FDatagrams.empty(); });
}

size_t ModuleReplyHub::Mailbox::discard()
{
    std::lock_guard lock(FMutex);
    size_t bytes = 0;
    for (const std::string& d : FDatagrams)
        bytes += d.size();
    FDatagrams.clear();
    return bytes;
}

ModuleReplyHub::~ModuleReplyHub()
{
    if (FReceiver.joinable()) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t n = ::write(FWake[1], &wake, 1);
        FReceiver.join();
    }
    for (const int fd : {FHandle, FWake[0], FWake[1]})
        if (fd >= 0)
            ::close(fd);
}

bool ModuleReplyHub::keyOf(const std::string& ip, const std::string& port, Key& key, sockaddr_in& address)
{
    address = {};
    address.sin_family = AF_INET;
    char* end = nullptr;
    const unsigned long number = std::strtoul(port.c_str(), &end, 10);
    if (::inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1 || port.empty() || *end != '\0' || number == 0 ||
        number > 65535)
        return false;
    address.sin_port = htons(static_cast<uint16_t>(number));
    key = {address.sin_addr.s_addr, address.sin_port};
    return true;
}

bool ModuleReplyHub::Open(const std::string& localIp, uint16_t port, std::string& error)
{
    FHandle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    const std::string ip = localIp.empty() ? "0.0.0.0" : localIp;
    if (FHandle < 0 || ::inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1 ||
        ::bind(FHandle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::pipe2(FWake, O_CLOEXEC) != 0) {
        error = "cannot bind " + ip + ":" + std::to_string(port) + " for the modules' replies: " + std::strerror(errno);
        return false;
    }
    FReceiver = std::thread([this] { receive(); });
    return true;
}

uint16_t ModuleReplyHub::Port() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(FHandle, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

std::shared_ptr<ModuleReplyHub::Mailbox> ModuleReplyHub::Register(const std::string& ip, const std::string& port)
{
    Key key;
    sockaddr_in address;
    if (!keyOf(ip, port, key, address))
        return nullptr;
    auto mailbox = std::make_shared<Mailbox>();
    std::lock_guard lock(FMutex);
    FMailboxes[key] = mailbox;
    return mailbox;
}

void ModuleReplyHub::Unregister(const std::string& ip, const std::string& port)
{
    Key key;
    sockaddr_in address;
    if (!keyOf(ip, port, key, address))
        return;
    std::lock_guard lock(FMutex);
    FMailboxes.erase(key);
}

int ModuleReplyHub::SendTo(const std::string& ip, const std::string& port, const std::string& bytes)
{
    Key key;
    sockaddr_in address;
    if (!keyOf(ip, port, key, address))
        return EINVAL;
    const ssize_t sent = ::sendto(FHandle, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<sockaddr*>(&address), sizeof address);
    return sent == static_cast<ssize_t>(bytes.size()) ? 0 : errno;
}

void ModuleReplyHub::receive()
{
    char buffer[65536];
    for (;;) {
        pollfd fds[2] = {{FWake[0], POLLIN, 0}, {FHandle, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            return;
        if (!(fds[1].revents & POLLIN))
            continue;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(FHandle, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n <= 0)
            continue;
        std::shared_ptr<Mailbox> mailbox;
        {
            std::lock_guard lock(FMutex);
            const auto found = FMailboxes.find({from.sin_addr.s_addr, from.sin_port});
            if (found != FMailboxes.end())
                mailbox = found->second;
        }
        if (!mailbox)
            continue; // no run waits for this sender
        {
            // A module that floods loses its oldest datagrams, not this computer its memory.
            constexpr size_t mostWaiting = 1024;
            std::lock_guard lock(mailbox->FMutex);
            if (mailbox->FDatagrams.size() >= mostWaiting)
                mailbox->FDatagrams.pop_front();
            mailbox->FDatagrams.emplace_back(buffer, static_cast<size_t>(n));
        }
        mailbox->FArrived.notify_one();
    }
}
