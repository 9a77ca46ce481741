#include "ModuleReplyHub.h"

#include "Ipv4Text.h"
#include "SocketSystem.h"

#include <cerrno>
#include <cstdlib>

namespace {
// How often the receiver looks at the stop request while no datagram comes.
constexpr int stopCheckMs = 50;
}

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
    FStopping = true;
    if (FReceiver.joinable())
        FReceiver.join();
    sockets::close(sockets::handleOf(FHandle));
}

bool ModuleReplyHub::keyOf(const std::string& ip, const std::string& port, Key& key)
{
    char* end = nullptr;
    const unsigned long number = std::strtoul(port.c_str(), &end, 10);
    const auto address = parseIpv4(ip);
    if (!address || port.empty() || *end != '\0' || number == 0 || number > 65535)
        return false;
    key = {*address, static_cast<uint16_t>(number)};
    return true;
}

bool ModuleReplyHub::open(const std::string& localIp, uint16_t port, std::string& error)
{
    const std::string ip = localIp.empty() ? "0.0.0.0" : localIp;
    const auto address = parseIpv4(ip);
    const sockets::Handle handle = sockets::open(AF_INET, SOCK_DGRAM, 0);
    FHandle = static_cast<std::intptr_t>(handle);
    const sockaddr_in local = sockets::ipv4SocketAddress(address.value_or(0), port);
    if (handle == sockets::Invalid || !address ||
        ::bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        error = "cannot bind " + ip + ":" + std::to_string(port) + " for the modules' replies: " +
                (address ? sockets::errorText(sockets::lastError()) : "not an IPv4 address");
        return false;
    }
    FReceiver = std::thread([this] { receive(); });
    return true;
}

uint16_t ModuleReplyHub::port() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(sockets::handleOf(FHandle), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

std::shared_ptr<ModuleReplyHub::Mailbox> ModuleReplyHub::registerModule(const std::string& ip, const std::string& port)
{
    Key key;
    if (!keyOf(ip, port, key))
        return nullptr;
    auto mailbox = std::make_shared<Mailbox>();
    std::lock_guard lock(FMutex);
    FMailboxes[key] = mailbox;
    return mailbox;
}

void ModuleReplyHub::unregisterModule(const std::string& ip, const std::string& port)
{
    Key key;
    if (!keyOf(ip, port, key))
        return;
    std::lock_guard lock(FMutex);
    FMailboxes.erase(key);
}

LinkResult ModuleReplyHub::sendTo(const std::string& ip, const std::string& port, const std::string& bytes)
{
    Key key;
    if (!keyOf(ip, port, key))
        return LinkResult::failure(LinkResult::Kind::BadArgument, ip + ":" + port + " is not a module's address", EINVAL);
    const long sent = sockets::sendBytesTo(sockets::handleOf(FHandle), bytes.data(), bytes.size(),
                                           sockets::ipv4SocketAddress(key.first, key.second));
    if (sent == static_cast<long>(bytes.size()))
        return LinkResult::success();
    const int err = sockets::lastError();
    return LinkResult::fromSystem(err, "Cannot send to " + ip + ": " + sockets::errorText(err));
}

void ModuleReplyHub::receive()
{
    char buffer[65536];
    while (!FStopping) {
        const int ready = sockets::waitFor(sockets::handleOf(FHandle), POLLIN, stopCheckMs);
        if (ready < 0)
            return;
        if (ready == 0)
            continue;
        sockaddr_in from{};
        const long n = sockets::receiveBytes(sockets::handleOf(FHandle), buffer, sizeof buffer, &from);
        if (n <= 0)
            continue;
        std::shared_ptr<Mailbox> mailbox;
        {
            std::lock_guard lock(FMutex);
            const auto found = FMailboxes.find({ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)});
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
