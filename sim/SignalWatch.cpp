#include "SignalWatch.h"

#include <csignal>
#include <stdexcept>
#include <sys/signalfd.h>

SignalWatch::SignalWatch()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : {SIGINT, SIGTERM, SIGUSR1})
        sigaddset(&set, sig);
    if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0)
        throw std::runtime_error("cannot block signals");
    FFd.reset(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
    if (FFd.get() < 0)
        throw std::runtime_error("cannot create a signalfd");
}

std::optional<int> SignalWatch::take()
{
    signalfd_siginfo info{};
    if (::read(FFd.get(), &info, sizeof info) != static_cast<ssize_t>(sizeof info))
        return std::nullopt;
    return static_cast<int>(info.ssi_signo);
}
