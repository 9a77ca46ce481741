#include "Fleet.h"

#include "SignalWatch.h"

#include <arpa/inet.h>
#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
SimOptions memberOf(const SimOptions& options, unsigned number)
{
    SimOptions member = options;
    member.count = 1;
    if (options.uniqueId)
        (*member.uniqueId)[0] += number - 1;
    if (!options.dumpFile.empty())
        member.dumpFile = options.dumpFile + "." + std::to_string(number);
    if (options.front == FrontKind::Wifi) {
        in_addr address{};
        ::inet_pton(AF_INET, options.module.ip.c_str(), &address);
        address.s_addr = htonl(ntohl(address.s_addr) + number - 1);
        char text[INET_ADDRSTRLEN];
        member.module.ip = ::inet_ntop(AF_INET, &address, text, sizeof text);
        const std::string defaultName = "SIM-" + options.module.ip.substr(options.module.ip.rfind('.') + 1);
        if (options.module.name == defaultName)
            member.module.name = "SIM-" + member.module.ip.substr(member.module.ip.rfind('.') + 1);
    }
    return member;
}
} // namespace

int serveFleet(const SimOptions& options, const std::function<int(const SimOptions&)>& serveOne)
{
    // Blocked before the members start, so a signal finds this process listening.
    SignalWatch signals;
    std::vector<pid_t> members;
    for (unsigned number = 1; number <= options.count; ++number) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // A member never outlives the fleet.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            sigset_t all;
            ::sigemptyset(&all);
            ::sigprocmask(SIG_SETMASK, &all, nullptr);
            ::_exit(serveOne(memberOf(options, number)));
        }
        if (pid > 0)
            members.push_back(pid);
    }
    int code = members.size() == options.count ? 0 : 1;
    for (;;) {
        pollfd fd{signals.fd(), POLLIN, 0};
        if (::poll(&fd, 1, -1) > 0) {
            const auto sig = signals.take();
            if (sig && *sig != SIGUSR1)
                break;
        }
    }
    for (const pid_t pid : members)
        ::kill(pid, SIGTERM);
    for (const pid_t pid : members) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            code = 1;
    }
    return code;
}
