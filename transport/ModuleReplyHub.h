#pragma once
#include "LinkResult.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Several bridge modules at once: each sends its target's replies to this computer's
// port 8888, so one socket owns that port for all of them, sends each link's bytes to
// its module, and hands each datagram to the link whose module sent it (by address
// and port). A datagram from a module no link waits for is dropped.
class ModuleReplyHub {
public:
    // One module's datagrams, as they arrive.
    class Mailbox {
    public:
        // The payload of one datagram that arrived within ms; empty on time-out.
        std::string take(int ms);
        bool waitForOne(int ms);
        size_t discard();

    private:
        friend class ModuleReplyHub;
        std::mutex FMutex;
        std::condition_variable FArrived;
        std::deque<std::string> FDatagrams;
    };

    ModuleReplyHub() = default;
    ~ModuleReplyHub();
    ModuleReplyHub(const ModuleReplyHub&) = delete;
    ModuleReplyHub& operator=(const ModuleReplyHub&) = delete;

    // Binds localIp (empty or "0.0.0.0": any) and the port once, and starts the receiver.
    // False with the reason in error when the port cannot be had.
    bool open(const std::string& localIp, uint16_t port, std::string& error);
    // The port it listens on (port 0 to open: one the system chose).
    uint16_t port() const;
    // The mailbox of the module at ip:port; nothing when the address is not one.
    std::shared_ptr<Mailbox> registerModule(const std::string& ip, const std::string& port);
    void unregisterModule(const std::string& ip, const std::string& port);
    // Sends bytes to the module at ip:port from the shared port.
    LinkResult sendTo(const std::string& ip, const std::string& port, const std::string& bytes);

private:
    using Key = std::pair<uint32_t, uint16_t>; // address and port, host order
    static bool keyOf(const std::string& ip, const std::string& port, Key& key);
    void receive();

    std::intptr_t FHandle = -1; // the system's socket
    std::atomic<bool> FStopping{false};
    std::mutex FMutex;
    std::map<Key, std::shared_ptr<Mailbox>> FMailboxes;
    std::thread FReceiver;
};
