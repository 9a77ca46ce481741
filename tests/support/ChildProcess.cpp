#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

ChildProcess::ChildProcess(std::vector<std::string> argv, int standardError)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    FPid = ::fork();
    if (FPid < 0)
        throw std::runtime_error("fork failed");
    if (FPid == 0) {
        // A test that crashes must not leave its simulators holding ctest's output open.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(127);
        ::dup2(pipeFds[1], STDOUT_FILENO);
        if (standardError >= 0)
            ::dup2(standardError, STDERR_FILENO);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    FOut = pipeFds[0];
}

ChildProcess::~ChildProcess()
{
    if (!FExitCode)
        stop(SIGKILL);
    if (FOut >= 0)
        ::close(FOut);
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto newline = FBuffer.find('\n');
        if (newline != std::string::npos) {
            std::string line = FBuffer.substr(0, newline);
            FBuffer.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd p{FOut, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = ::read(FOut, chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt;
        FBuffer.append(chunk, static_cast<size_t>(n));
    }
}

std::optional<std::string> ChildProcess::waitForLine(const std::string& prefix, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        auto line = readLine(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
        if (!line)
            return std::nullopt;
        if (line->rfind(prefix, 0) == 0)
            return line;
    }
    return std::nullopt;
}

void ChildProcess::signal(int sig) const
{
    if (!FExitCode)
        ::kill(FPid, sig);
}

std::optional<int> ChildProcess::waitExit(std::chrono::milliseconds limit)
{
    if (FExitCode)
        return FExitCode;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(FPid, &status, WNOHANG);
        if (r == FPid) {
            FExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return FExitCode;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        ::usleep(5000);
    }
}

int ChildProcess::stop(int sig)
{
    if (FExitCode)
        return *FExitCode;
    ::kill(FPid, sig);
    if (auto code = waitExit(std::chrono::seconds(10)))
        return *code;
    ::kill(FPid, SIGKILL);
    return waitExit(std::chrono::seconds(10)).value_or(-1);
}

std::string simPath() { return SIM_EXE_PATH; }
std::string cliPath() { return CLI_EXE_PATH; }
