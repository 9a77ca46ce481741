// Upload throughput against the simulated target, next to the wire limit and to the
// Debian stm32flash client on the same simulator.
#include "ChildProcess.h"
#include "EventLoop.h"
#include "MyThreadU.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t flashStart = 0x08000000;

struct SimStats {
    uint64_t rx = 0;
    uint64_t tx = 0;
    double workSeconds = 0;
};

struct Measurement {
    double seconds = 0;
    double wireLimit = 0;
    bool ok = false;
};

std::vector<std::string> simArgs(const std::string& front, int rate)
{
    std::vector<std::string> args = {simPath(), front};
    if (front == "wifi")
        args.insert(args.end(), {"--ip", "127.0.0.2", "--data-port", "8899", "--kind", "at"});
    args.insert(args.end(), {"--baud", std::to_string(rate), "--flash-kb", "1024", "--page-size", "2048",
                             "--page-erase-ms", "0", "--stats"});
    return args;
}

SimStats stopSim(ChildProcess& sim)
{
    sim.signal(SIGTERM);
    SimStats stats;
    if (auto line = sim.waitForLine("STATS ")) {
        std::istringstream in(line->substr(6));
        std::string word;
        long long workUs = 0;
        in >> word >> stats.rx >> word >> stats.tx >> word >> workUs;
        stats.workSeconds = static_cast<double>(workUs) / 1e6;
    }
    sim.stop();
    return stats;
}

double wireLimit(const SimStats& s, int rate) { return static_cast<double>(s.rx + s.tx) * 11.0 / rate + s.workSeconds; }

Measurement uploadWithEngine(const std::string& image, int rate, bool wifi)
{
    ChildProcess sim(simArgs(wifi ? "wifi" : "serial", rate));
    const auto ready = sim.readLine();
    if (!ready)
        return {};
    EventLoop loop;
    auto run = TMyThread::Create(loop);
    run->SetisUart(!wifi);
    if (!wifi)
        run->SetComPort(ready->substr(4));
    run->SetBaudRate(std::to_string(rate));
    run->SetUDPLocalHostIP("127.0.0.1");
    run->SetRemoteIP("127.0.0.2");
    run->SetRemotePort("8899");
    run->SetWsadPAthName(image);
    run->SetWsadIsHEX(false);
    run->SetWsadAddressStart(flashStart);
    run->SetCurrentCMD(bcWriteMemory);
    bool written = false;
    bool done = false;
    run->OnWriteEnd = [&](TMyThread*, TTime, bool timeout) { written = !timeout; };
    run->OnTerminate = [&](TMyThread*) { done = true; };
    const auto start = Clock::now();
    run->Start();
    loop.runUntil([&] { return done; }, std::chrono::minutes(10));
    Measurement m;
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    m.wireLimit = wireLimit(stopSim(sim), rate);
    m.ok = written;
    return m;
}

Measurement uploadWithStm32flash(const std::string& image, int rate)
{
    ChildProcess sim(simArgs("serial", rate));
    const auto ready = sim.readLine();
    if (!ready)
        return {};
    std::fflush(stdout); // the child must not repeat what is still buffered
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        ::execlp("stm32flash", "stm32flash", "-m", "8n1", "-b", std::to_string(rate).c_str(), "-w", image.c_str(),
                 "-S", "0x08000000", ready->substr(4).c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Measurement m;
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    m.wireLimit = wireLimit(stopSim(sim), rate);
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

std::string makeImage(size_t size)
{
    const std::string path = "/tmp/upload_bench_" + std::to_string(size) + ".bin";
    std::mt19937 random(static_cast<unsigned>(size));
    std::string bytes(size, '\0');
    for (auto& b : bytes)
        b = static_cast<char>(random());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string seconds(double s, bool ok)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s%s", s, ok ? "" : " FAILED");
    return text;
}

std::string ratio(double a, double b)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.3f", a / b);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    // Image sizes in KiB from the command line; 64 and 512 by default.
    std::vector<size_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::stoul(argv[i]) * 1024u);
    if (sizes.empty())
        sizes = {64u * 1024u, 512u * 1024u};
    std::printf("| image | bit/s | link | wall | wire limit | wall / limit | stm32flash wall | stm32flash / limit "
                "| ours / stm32flash |\n|---|---|---|---|---|---|---|---|---|\n");
    for (const size_t size : sizes) {
        const std::string image = makeImage(size);
        for (const int rate : {115200, 921600}) {
            const Measurement peer = uploadWithStm32flash(image, rate);
            for (const bool wifi : {false, true}) {
                const Measurement ours = uploadWithEngine(image, rate, wifi);
                // stm32flash speaks to a serial port only: compare on that link.
                const std::string peerWall = wifi ? "" : seconds(peer.seconds, peer.ok);
                const std::string peerRatio = wifi ? "" : ratio(peer.seconds, peer.wireLimit);
                const std::string oursToPeer = wifi ? "" : ratio(ours.seconds, peer.seconds);
                std::printf("| %zu KiB | %d | %s | %s | %.3f s | %s | %s | %s | %s |\n", size / 1024, rate,
                            wifi ? "Wi-Fi (127.0.0.2)" : "serial (pty)", seconds(ours.seconds, ours.ok).c_str(),
                            ours.wireLimit, ratio(ours.seconds, ours.wireLimit).c_str(), peerWall.c_str(),
                            peerRatio.c_str(), oursToPeer.c_str());
                std::fflush(stdout);
            }
        }
        std::remove(image.c_str());
    }
    return 0;
}
