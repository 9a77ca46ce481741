#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A program started by a test, with its stdout read line by line. It is killed when the
// thread that started it ends, so start it on the test's own thread.
class ChildProcess {
public:
    // standardError: a descriptor for the program's stderr (a pseudo-terminal, a pipe);
    // -1 leaves it the test's.
    explicit ChildProcess(std::vector<std::string> argv, int standardError = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next stdout line, or nothing when none comes before the limit or stdout closed.
    std::optional<std::string> readLine(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Reads lines until one starts with prefix; returns it (or nothing at the limit).
    std::optional<std::string> waitForLine(const std::string& prefix,
                                           std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Sends the signal and waits for the exit; returns the exit code (128 + signal when killed).
    int stop(int signal = 15);
    // Waits for the program to end by itself; nothing at the limit.
    std::optional<int> waitExit(std::chrono::milliseconds limit);
    void signal(int signal) const;
    int pid() const { return FPid; }

private:
    int FPid = -1;
    int FOut = -1;
    std::string FBuffer;
    std::optional<int> FExitCode;
};

// Path of a program built by this project, from the build's definitions.
std::string simPath();
std::string cliPath();
