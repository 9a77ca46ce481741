#pragma once
// The far end of a program's stderr in a test: a pseudo-terminal (so that the program
// draws what it draws only on a terminal) or a pipe, read on a thread of its own so
// that the program never waits for the test to read.
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

class StderrCapture {
public:
    explicit StderrCapture(bool terminal)
    {
        if (terminal) {
            FOurs = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (FOurs < 0 || ::grantpt(FOurs) != 0 || ::unlockpt(FOurs) != 0)
                throw std::runtime_error("no pseudo-terminal");
            FTheirs = ::open(::ptsname(FOurs), O_RDWR | O_NOCTTY | O_CLOEXEC);
            // Bytes as the program writes them: no newline translation.
            termios raw{};
            ::tcgetattr(FTheirs, &raw);
            ::cfmakeraw(&raw);
            ::tcsetattr(FTheirs, TCSANOW, &raw);
        } else {
            int fds[2];
            if (::pipe2(fds, O_CLOEXEC) != 0)
                throw std::runtime_error("no pipe");
            FOurs = fds[0];
            FTheirs = fds[1];
        }
        FReader = std::thread([this] { read(); });
    }
    ~StderrCapture()
    {
        FStopping = true;
        FReader.join();
        closeTheirs();
        ::close(FOurs);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // For the program's stderr; close it here once the program has started, so that
    // the program's end is the end of what can be read.
    int theirs() const { return FTheirs; }
    void closeTheirs()
    {
        if (FTheirs >= 0)
            ::close(FTheirs);
        FTheirs = -1;
    }
    // Everything written, once the program has closed its end (or at the limit).
    std::string all(std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!FEnded && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard lock(FMutex);
        return FText;
    }

private:
    void read()
    {
        while (!FStopping) {
            pollfd p{FOurs, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = ::read(FOurs, chunk, sizeof chunk);
            if (n <= 0) { // a pipe's end, or EIO: no one holds the terminal's other side
                FEnded = true;
                return;
            }
            std::lock_guard lock(FMutex);
            FText.append(chunk, static_cast<size_t>(n));
        }
    }

    int FOurs = -1;
    int FTheirs = -1;
    std::mutex FMutex;
    std::string FText;
    std::atomic<bool> FStopping{false};
    std::atomic<bool> FEnded{false};
    std::thread FReader;
};
