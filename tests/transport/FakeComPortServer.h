#pragma once
// A telnet server with the COM-PORT option on 127.0.0.1 for one client, whose
// answers a test chooses: it records what the client sent and answers each
// option as its policy says.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class FakeComPortServer {
public:
    // The answer to "IAC SB 44 <command> <value> IAC SE": the value to answer with
    // (the server adds 100 to the command), or nothing to stay silent.
    using Policy = std::function<std::optional<std::string>(uint8_t command, const std::string& value)>;
    static std::optional<std::string> echo(uint8_t, const std::string& value) { return value; }

    // acceptComPort: answer "WILL COM-PORT" with DO (true) or DONT (false); nothing: silence.
    explicit FakeComPortServer(Policy policy = echo, std::optional<bool> acceptComPort = true);
    ~FakeComPortServer();
    int port() const { return FPort; }

    // Sends raw bytes to the client (telnet escaping is the caller's).
    void send(const std::string& raw);
    // Sends raw bytes to the client before the answer to the COM-PORT request
    // "<command byte><value>" (a flood the client must take in while it waits).
    void sendBeforeAnswer(const std::string& request, std::string raw);
    // Every COM-PORT request so far, as "<command byte><value>", undoubled.
    std::vector<std::string> requests() const;
    // Data bytes received so far, undoubled; and everything as it came on the wire.
    std::string data() const;
    std::string raw() const;
    // Waits until pred holds on the state, up to the limit.
    bool waitFor(const std::function<bool()>& pred, int ms = 5000) const;

private:
    void serve();
    void take(char c);
    void sendAll(const std::string& raw);

    Policy FPolicy;
    std::optional<bool> FAcceptComPort;
    std::intptr_t FListener = -1; // the system's sockets
    std::intptr_t FClient = -1;
    int FPort = 0;
    std::atomic<bool> FStopping{false};
    mutable std::mutex FMutex;
    std::vector<std::string> FRequests;
    std::map<std::string, std::string> FBeforeAnswer;
    std::string FData, FRaw, FSub;
    int FState = 0;
    std::thread FThread;
};
