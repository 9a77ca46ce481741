#pragma once
#include <chrono>
#include <string>

// A test's end of the simulator's pseudo-terminal, opened with plain POSIX calls.
class PtyClient {
public:
    explicit PtyClient(const std::string& path);
    ~PtyClient();
    PtyClient(const PtyClient&) = delete;
    PtyClient& operator=(const PtyClient&) = delete;

    void send(const std::string& data);
    // Exactly count bytes, or fewer when the limit passes first.
    std::string receive(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5));

private:
    int FFd = -1;
};
