// Upload throughput against the simulated target, next to the wire limit and to the
// Debian stm32flash client on the same simulator, with the chip's datasheet erase times.
#include "ChildProcess.h"
#include "CommandRun.h"
#include "EventLoop.h"
#include "LinkSettings.h"
#include "LoopbackTcp.h"
#include "RunSetup.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double secondsPerDay = 86400.0;

// STM32F405 with 1 MB of 16, 64 and 128 KB sectors.
const std::vector<std::string> f405 = {"--chip", "0x413", "--flash-kb", "1024"};
// STM32L47x: 1 MB of 512 pages of 2 KB, 22 ms each.
const std::vector<std::string> l47x = {"--chip", "0x415", "--flash-kb", "1024"};
// The same chip whose bootloader offers GET CHECKSUM (0xA1): verify by its CRC.
const std::vector<std::string> f405Crc = {"--chip", "0x413", "--flash-kb", "1024", "--checksum"};
// The same flash on a product id the device table does not hold: the fixed erase lists.
const std::vector<std::string> unknownL47x = {"--chip", "0xFFF", "--flash-kb", "1024", "--page-size", "2048",
                                              "--page-erase-ms", "22"};

struct SimStats {
    uint64_t rx = 0;
    uint64_t tx = 0;
    double workSeconds = 0;
};

struct Measurement {
    double seconds = 0;
    double wireLimit = 0;
    double erase = 0;
    double write = 0;
    double verify = 0;
    bool ok = false;
};

std::vector<std::string> simArgs(const std::string& front, int rate, const std::vector<std::string>& chip)
{
    std::vector<std::string> args = {simPath(), front};
    if (front == "wifi")
        args.insert(args.end(), {"--ip", "127.0.0.2", "--data-port", "8899", "--kind", "at"});
    args.insert(args.end(), chip.begin(), chip.end());
    args.insert(args.end(), {"--baud", std::to_string(rate), "--stats"});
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

// How the engine reaches the simulated target.
// ser2net's routes run with its default configuration, or with "chardelay: false"
// (it then forwards each reply at once instead of waiting for more characters).
enum class Route { SerialPty, Wifi, Ser2netRaw, Ser2netRfc2217, Ser2netRawNoCharDelay, Ser2netRfc2217NoCharDelay };

bool throughSer2net(Route route) { return route != Route::SerialPty && route != Route::Wifi; }
bool rfc2217(Route route) { return route == Route::Ser2netRfc2217 || route == Route::Ser2netRfc2217NoCharDelay; }
bool charDelay(Route route) { return route == Route::Ser2netRaw || route == Route::Ser2netRfc2217; }

const char* routeName(Route route)
{
    switch (route) {
    case Route::SerialPty: return "serial (pty)";
    case Route::Wifi: return "Wi-Fi (127.0.0.2)";
    case Route::Ser2netRaw: return "ser2net tcp://";
    case Route::Ser2netRfc2217: return "ser2net rfc2217://";
    case Route::Ser2netRawNoCharDelay: return "ser2net tcp://, chardelay: false";
    case Route::Ser2netRfc2217NoCharDelay: return "ser2net rfc2217://, chardelay: false";
    }
    return "";
}

// ser2net on 127.0.0.1 in front of the pseudo-terminal; the port name the engine opens.
std::string startSer2net(std::unique_ptr<ChildProcess>& server, const std::string& pty, int rate, Route route)
{
    const int port = freeLoopbackPort();
    const std::string config = "/tmp/upload_bench_ser2net.yaml";
    std::ofstream(config) << "%YAML 1.1\n---\nconnection: &board\n    accepter: "
                          << (rfc2217(route) ? "telnet(rfc2217)" : "tcp") << ",127.0.0.1," << port
                          << "\n    connector: serialdev," << pty << "," << rate << "e81,local\n"
                          << "    options:\n      chardelay: " << (charDelay(route) ? "true" : "false") << "\n";
    server = std::make_unique<ChildProcess>(std::vector<std::string>{
        "/usr/sbin/ser2net", "-n", "-d", "-u", "-P", "/tmp/upload_bench_ser2net.pid", "-c", config});
    for (int i = 0; i < 100 && !acceptsOnLoopback(port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The probe was a client of its own; let ser2net see it gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return (rfc2217(route) ? "rfc2217://127.0.0.1:" : "tcp://127.0.0.1:") + std::to_string(port);
}

double wireLimit(const SimStats& s, int rate) { return static_cast<double>(s.rx + s.tx) * 11.0 / rate + s.workSeconds; }

// changedOnly: leave the sectors that hold the image already; readBack: verify by
// reading back even where the chip offers its CRC.
Measurement uploadWithEngine(const std::string& image, int rate, Route route, bool verify,
                             const std::vector<std::string>& chip, bool changedOnly = false, bool readBack = false)
{
    const bool wifi = route == Route::Wifi;
    ChildProcess sim(simArgs(wifi ? "wifi" : "serial", rate, chip));
    const auto ready = sim.readLine();
    if (!ready)
        return {};
    std::unique_ptr<ChildProcess> server;
    EventLoop loop;
    RunSetup setup;
    setup.command = RunOperation::Upload;
    setup.link.kind = wifi ? LinkSettings::Kind::BridgeModule : LinkSettings::Kind::Serial;
    if (!wifi)
        setup.link.port = throughSer2net(route) ? startSer2net(server, ready->substr(4), rate, route) : ready->substr(4);
    setup.link.baud = std::to_string(rate);
    setup.link.localIp = "127.0.0.1";
    setup.link.remoteIp = "127.0.0.2";
    setup.link.remotePort = "8899";
    setup.firmwarePath = image;
    setup.firmwareKind = ImageKind::Bin;
    setup.verify = verify;
    setup.changedOnly = changedOnly;
    setup.verifyByReadBack = readBack;
    // These tables measure the ROM bootloader's commands; the flasher has its own.
    setup.flasher = false;
    auto run = CommandRun::create(loop, std::move(setup));
    // The upload's own times, from its steps.
    struct Timing : RunObserver {
        Measurement m;
        bool done = false;
        void eraseEnded(DayCount took, StepFailure) override { m.erase = took * secondsPerDay; }
        void writeEnded(DayCount took, bool failed) override
        {
            m.write = took * secondsPerDay;
            m.ok = !failed;
        }
        void verified(uint32_t, DayCount took, bool failed, VerifyWay) override
        {
            m.verify = took * secondsPerDay;
            m.ok = m.ok && !failed;
        }
        void ended(const RunResult&) override { done = true; }
    };
    const auto timing = std::make_shared<Timing>();
    run->addObserver(timing);
    Measurement& m = timing->m;
    const auto start = Clock::now();
    run->start();
    loop.runUntil([&] { return timing->done; }, std::chrono::minutes(10));
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (server)
        server->stop();
    m.wireLimit = wireLimit(stopSim(sim), rate);
    return m;
}

Measurement uploadWithStm32flash(const std::string& image, int rate, bool verify, const std::vector<std::string>& chip)
{
    ChildProcess sim(simArgs("serial", rate, chip));
    const auto ready = sim.readLine();
    if (!ready)
        return {};
    std::fflush(stdout); // the child must not repeat what is still buffered
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        const std::string baud = std::to_string(rate);
        const std::string port = ready->substr(4);
        if (verify)
            ::execlp("stm32flash", "stm32flash", "-m", "8n1", "-b", baud.c_str(), "-w", image.c_str(), "-v", "-S",
                     "0x08000000", port.c_str(), static_cast<char*>(nullptr));
        else
            ::execlp("stm32flash", "stm32flash", "-m", "8n1", "-b", baud.c_str(), "-w", image.c_str(), "-S",
                     "0x08000000", port.c_str(), static_cast<char*>(nullptr));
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

// Random bytes, or (padded) 16 KiB of them followed by 0xFF up to the size.
std::string makeImage(size_t size, bool padded)
{
    const std::string path = "/tmp/upload_bench_" + std::to_string(size) + (padded ? "_padded" : "") + ".bin";
    std::mt19937 random(static_cast<unsigned>(size));
    std::string bytes(size, '\xFF');
    const size_t data = padded ? std::min<size_t>(size, 16 * 1024) : size;
    for (size_t i = 0; i < data; ++i)
        bytes[i] = static_cast<char>(random());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string seconds(double s, bool ok = true)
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

// Only the pages the image needs against the fixed lists of 257 pages.
void eraseTable()
{
    std::printf("16 KiB into a 1 MB chip of 2 KB pages (STM32L47x, 22 ms a page), serial, no verify:\n\n"
                "| bit/s | erase plan: erase | wall | fixed lists: erase | wall | plan / fixed |\n"
                "|---|---|---|---|---|---|\n");
    const std::string image = makeImage(16 * 1024, false);
    for (const int rate : {115200, 921600}) {
        const Measurement plan = uploadWithEngine(image, rate, Route::SerialPty, false, l47x);
        const Measurement fixed = uploadWithEngine(image, rate, Route::SerialPty, false, unknownL47x);
        std::printf("| %d | %s | %s | %s | %s | %s |\n", rate, seconds(plan.erase).c_str(),
                    seconds(plan.seconds, plan.ok).c_str(), seconds(fixed.erase).c_str(),
                    seconds(fixed.seconds, fixed.ok).c_str(), ratio(plan.seconds, fixed.seconds).c_str());
        std::fflush(stdout);
    }
    std::remove(image.c_str());
}

// Upload rows with their erase, write and verify times, next to stm32flash on the same
// simulator with the same verify setting (stm32flash speaks to a serial port only).
void uploadTable(const std::string& title, const std::vector<size_t>& sizes, bool padded,
                 const std::vector<bool>& verifies, bool withWifi)
{
    std::printf("\n%s\n\n| image | bit/s | link | verify | erase | write | verify time | wall | wire limit "
                "| wall / limit | stm32flash wall | stm32flash / limit | ours / stm32flash |\n"
                "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n",
                title.c_str());
    for (const size_t size : sizes) {
        const std::string image = makeImage(size, padded);
        for (const int rate : {115200, 921600})
            for (const bool verify : verifies) {
                const Measurement peer = uploadWithStm32flash(image, rate, verify, f405);
                for (const bool wifi : withWifi ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
                    const Measurement ours =
                        uploadWithEngine(image, rate, wifi ? Route::Wifi : Route::SerialPty, verify, f405);
                    std::printf("| %zu KiB%s | %d | %s | %s | %s | %s | %s | %s | %.3f s | %s | %s | %s | %s |\n",
                                size / 1024, padded ? " (16 KiB data)" : "", rate,
                                routeName(wifi ? Route::Wifi : Route::SerialPty),
                                verify ? "yes" : "no", seconds(ours.erase).c_str(), seconds(ours.write).c_str(),
                                verify ? seconds(ours.verify).c_str() : "", seconds(ours.seconds, ours.ok).c_str(),
                                ours.wireLimit, ratio(ours.seconds, ours.wireLimit).c_str(),
                                wifi ? "" : seconds(peer.seconds, peer.ok).c_str(),
                                wifi ? "" : ratio(peer.seconds, peer.wireLimit).c_str(),
                                wifi ? "" : ratio(ours.seconds, peer.seconds).c_str());
                    std::fflush(stdout);
                }
            }
        std::remove(image.c_str());
    }
}

// The same upload through a network serial server in front of the pseudo-terminal:
// what the extra round trip per exchange costs.
void networkTable(size_t size)
{
    std::printf("\n%zu KiB random image with verify, through ser2net on loopback in front of the same "
                "pseudo-terminal:\n\n| bit/s | link | wall | wire limit | wall / limit | wall / pty wall |\n"
                "|---|---|---|---|---|---|\n",
                size / 1024);
    const std::string image = makeImage(size, false);
    for (const int rate : {115200, 921600}) {
        const Measurement pty = uploadWithEngine(image, rate, Route::SerialPty, true, f405);
        for (const Route route : {Route::SerialPty, Route::Ser2netRaw, Route::Ser2netRfc2217,
                                  Route::Ser2netRawNoCharDelay, Route::Ser2netRfc2217NoCharDelay}) {
            const Measurement m = route == Route::SerialPty ? pty : uploadWithEngine(image, rate, route, true, f405);
            std::printf("| %d | %s | %s | %.3f s | %s | %s |\n", rate, routeName(route),
                        seconds(m.seconds, m.ok).c_str(), m.wireLimit, ratio(m.seconds, m.wireLimit).c_str(),
                        ratio(m.seconds, pty.seconds).c_str());
            std::fflush(stdout);
        }
    }
    std::remove(image.c_str());
}

// The simulated chip of the CRC tables, and how it gives its CRC.
struct CrcChip {
    const char* says;
    std::vector<std::string> options;
};
const CrcChip byGetChecksum{"whose bootloader offers GET CHECKSUM (0xA1)", f405Crc};
const CrcChip byCheckProgram{"whose bootloader offers no GET CHECKSUM (the check program gives the CRC)", f405};

// Verify by the chip's CRC against stm32flash -v (which reads every block back), on the
// same simulated chip; stm32flash speaks to the pseudo-terminal, ours also through a module.
void crcVerifyTable(size_t size, const CrcChip& chip)
{
    std::printf("\n%zu KiB random image with verify into an STM32F405 %s:\n\n"
                "| bit/s | link | erase | write | verify (CRC) | wall | wire limit | wall / limit | stm32flash -v wall "
                "| ours / stm32flash |\n|---|---|---|---|---|---|---|---|---|---|\n",
                size / 1024, chip.says);
    const std::string image = makeImage(size, false);
    for (const int rate : {115200, 921600}) {
        const Measurement peer = uploadWithStm32flash(image, rate, true, chip.options);
        for (const Route route : {Route::SerialPty, Route::Wifi}) {
            const Measurement ours = uploadWithEngine(image, rate, route, true, chip.options);
            std::printf("| %d | %s | %s | %s | %s | %s | %.3f s | %s | %s | %s |\n", rate, routeName(route),
                        seconds(ours.erase).c_str(), seconds(ours.write).c_str(), seconds(ours.verify).c_str(),
                        seconds(ours.seconds, ours.ok).c_str(), ours.wireLimit, ratio(ours.seconds, ours.wireLimit).c_str(),
                        seconds(peer.seconds, peer.ok).c_str(), ratio(ours.seconds, peer.seconds).c_str());
            std::fflush(stdout);
        }
    }
    std::remove(image.c_str());
}

// A re-flash of an image that differs from what the chip holds in one 16 KiB sector:
// only that sector (--changed-only), against a full upload verified by CRC, by reading
// back, and stm32flash -v.
void reflashTable(size_t size, const CrcChip& chip)
{
    std::printf("\nRe-flash of a %zu KiB random image with one 16 KiB sector changed, STM32F405 %s:\n\n"
                "| bit/s | link | changed only | full, CRC verify | full, read-back verify | "
                "stm32flash -v | changed only / full read-back | changed only / stm32flash -v |\n"
                "|---|---|---|---|---|---|---|---|\n",
                size / 1024, chip.says);
    const std::string original = makeImage(size, false);
    std::string bytes(size, '\0');
    std::ifstream(original, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size));
    bytes[2 * 16 * 1024 + 100] = static_cast<char>(bytes[2 * 16 * 1024 + 100] ^ 0x5A); // in sector 2
    const std::string changed = "/tmp/upload_bench_" + std::to_string(size) + "_changed.bin";
    std::ofstream(changed, std::ios::binary) << bytes;
    std::vector<std::string> holding = chip.options;
    holding.insert(holding.end(), {"--load", original});
    for (const int rate : {115200, 921600}) {
        const Measurement peer = uploadWithStm32flash(changed, rate, true, holding);
        for (const Route route : {Route::SerialPty, Route::Wifi}) {
            const Measurement only = uploadWithEngine(changed, rate, route, true, holding, true);
            const Measurement crc = uploadWithEngine(changed, rate, route, true, holding);
            const Measurement readBack = uploadWithEngine(changed, rate, route, true, holding, false, true);
            const bool pty = route == Route::SerialPty;
            std::printf("| %d | %s | %s | %s | %s | %s | %s | %s |\n", rate, routeName(route),
                        seconds(only.seconds, only.ok).c_str(), seconds(crc.seconds, crc.ok).c_str(),
                        seconds(readBack.seconds, readBack.ok).c_str(), pty ? seconds(peer.seconds, peer.ok).c_str() : "",
                        ratio(only.seconds, readBack.seconds).c_str(), pty ? ratio(only.seconds, peer.seconds).c_str() : "");
            std::fflush(stdout);
        }
    }
    std::remove(original.c_str());
    std::remove(changed.c_str());
}

// Both tables for a chip that offers GET CHECKSUM, then for one that needs the check program.
void crcTables(size_t size)
{
    for (const CrcChip* chip : {&byGetChecksum, &byCheckProgram}) {
        crcVerifyTable(size, *chip);
        reflashTable(size, *chip);
    }
}

// Seconds the command line takes for args, and whether it succeeded.
std::pair<double, bool> timeCli(std::vector<std::string> args)
{
    args.insert(args.begin(), cliPath());
    const auto start = Clock::now();
    ChildProcess cli(args);
    while (cli.readLine(std::chrono::minutes(5))) {
    }
    const bool ok = cli.waitExit(std::chrono::minutes(1)).value_or(-1) == 0;
    return {std::chrono::duration<double>(Clock::now() - start).count(), ok};
}

// Links to count targets of a fleet started with --count (serial ptys or modules).
std::vector<std::string> fleetLinks(ChildProcess& fleet, unsigned count, bool wifi)
{
    std::vector<std::string> links;
    for (unsigned i = 0; i < count; ++i)
        if (const auto line = fleet.waitForLine(wifi ? "MODULE " : "PTY ")) {
            if (wifi)
                links.insert(links.end(), {"--wifi", line->substr(7, line->find(' ', 7) - 7) + ":8899"});
            else
                links.insert(links.end(), {"--port", line->substr(4)});
        }
    return links;
}

// One target against a batch through the command line, each target on its own
// simulated line at the same rate.
void batchTable(size_t size)
{
    std::printf("\n%zu KiB random image with verify at 115200 bit/s, one target against a batch (command line):\n\n"
                "| link | targets | one target | batch | batch / one |\n|---|---|---|---|---|\n",
                size / 1024);
    const std::string image = makeImage(size, false);
    for (const auto& [wifi, count] : {std::pair{false, 8u}, std::pair{true, 4u}}) {
        std::vector<std::string> fleetArgs = simArgs(wifi ? "wifi" : "serial", 115200, f405);
        fleetArgs.insert(fleetArgs.end(), {"--count", std::to_string(count)});
        ChildProcess fleet(fleetArgs);
        std::vector<std::string> links = fleetLinks(fleet, count, wifi);
        if (links.size() != 2 * count)
            return;
        std::vector<std::string> local = wifi ? std::vector<std::string>{"--local-ip", "127.0.0.1"} : std::vector<std::string>{};
        std::vector<std::string> single = {links[0], links[1]};
        single.insert(single.end(), local.begin(), local.end());
        single.insert(single.end(), {"upload", image, "--bin"});
        const auto one = timeCli(single);
        std::vector<std::string> batch = links;
        batch.insert(batch.end(), local.begin(), local.end());
        batch.insert(batch.end(), {"upload", image, "--bin"});
        const auto all = timeCli(batch);
        std::printf("| %s | %u | %s | %s | %s |\n", routeName(wifi ? Route::Wifi : Route::SerialPty), count,
                    seconds(one.first, one.second).c_str(), seconds(all.first, all.second).c_str(),
                    ratio(all.first, one.first).c_str());
        std::fflush(stdout);
        fleet.stop();
    }
    std::remove(image.c_str());
}

} // namespace

// The flasher in the chip's RAM against stm32flash -v at the rate it starts at and at
// 921600, on the same simulated chip following the host's rate (--auto-baud): ours
// starts at 115200 and climbs the ladder up to the cap; through a module the line stays
// at the module's 115200.
struct FlasherRow {
    const char* chipName;
    std::vector<std::string> chip;
    size_t size;
};

double timeOurs(const std::string& image, const std::vector<std::string>& chip, const std::string& front, uint32_t cap,
                bool& ok)
{
    std::vector<std::string> args = {simPath(), front};
    if (front == "wifi")
        args.insert(args.end(), {"--ip", "127.0.0.2", "--data-port", "8899", "--kind", "at"});
    if (front == "rfc2217")
        args.insert(args.end(), {"--listen", "127.0.0.1:0"});
    args.insert(args.end(), chip.begin(), chip.end());
    args.insert(args.end(), {"--baud", "115200", "--auto-baud"});
    ChildProcess sim(args);
    const auto ready = sim.readLine();
    ok = false;
    if (!ready)
        return 0;
    std::vector<std::string> cli;
    if (front == "wifi")
        cli.insert(cli.end(), {"--wifi", "127.0.0.2:8899", "--local-ip", "127.0.0.1"});
    else if (front == "rfc2217")
        cli.insert(cli.end(), {"--port", "rfc2217://" + ready->substr(8), "--baud", "115200"});
    else
        cli.insert(cli.end(), {"--port", ready->substr(4), "--baud", "115200"});
    cli.insert(cli.end(), {"upload", image, "--bin"});
    if (cap)
        cli.insert(cli.end(), {"--max-baud", std::to_string(cap)});
    const auto [took, good] = timeCli(cli);
    ok = good;
    sim.stop();
    return took;
}

double timeStm32flash(const std::string& image, const std::vector<std::string>& chip, int rate, bool& ok)
{
    std::vector<std::string> withAutoBaud = chip;
    withAutoBaud.push_back("--auto-baud");
    const Measurement m = uploadWithStm32flash(image, rate, true, withAutoBaud);
    ok = m.ok;
    return m.seconds;
}

void flasherTable(const std::string& realistic)
{
    const std::vector<std::string> f405Row = {"--chip", "0x413", "--flash-kb", "1024"};
    const std::vector<std::string> f103Row = {"--chip", "0x410"};
    const std::vector<std::string> g0Row = {"--chip", "0x460"};
    std::printf("\n| chip | image | stm32flash -v 115200 | stm32flash -v 921600 | ours, pty, up to 921600 | ours, pty, "
                "up to 2000000 | ours, RFC 2217, up to 921600 | ours, module at 115200 | ours 921600 / stm32flash "
                "115200 | ours 921600 / stm32flash 921600 | ours 2 M / stm32flash 115200 | module / stm32flash 115200 "
                "|\n|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::vector<std::pair<FlasherRow, std::string>> rows;
    for (const FlasherRow& row : {FlasherRow{"F405", f405Row, 64 * 1024}, FlasherRow{"F405", f405Row, 512 * 1024},
                                  FlasherRow{"F103", f103Row, 64 * 1024}, FlasherRow{"G071", g0Row, 64 * 1024}}) {
        const std::string image = makeImage(row.size, false);
        rows.push_back({row, image});
    }
    if (!realistic.empty())
        rows.push_back({FlasherRow{"F405", f405Row, 0}, realistic});
    for (const auto& [row, image] : rows) {
        bool ok[6] = {};
        const double rom115 = timeStm32flash(image, row.chip, 115200, ok[0]);
        const double rom921 = timeStm32flash(image, row.chip, 921600, ok[1]);
        const double ours921 = timeOurs(image, row.chip, "serial", 921600, ok[2]);
        const double ours2m = timeOurs(image, row.chip, "serial", 2000000, ok[3]);
        const double rfc = timeOurs(image, row.chip, "rfc2217", 921600, ok[4]);
        const double module = timeOurs(image, row.chip, "wifi", 0, ok[5]);
        const std::string what = row.size ? std::to_string(row.size / 1024) + " KiB random" : "realistic (" + image + ")";
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", row.chipName, what.c_str(),
                    seconds(rom115, ok[0]).c_str(), seconds(rom921, ok[1]).c_str(), seconds(ours921, ok[2]).c_str(),
                    seconds(ours2m, ok[3]).c_str(), seconds(rfc, ok[4]).c_str(), seconds(module, ok[5]).c_str(),
                    ratio(ours921, rom115).c_str(), ratio(ours921, rom921).c_str(), ratio(ours2m, rom115).c_str(),
                    ratio(module, rom115).c_str());
        std::fflush(stdout);
    }
    // Rows of one size share their image.
    for (const auto& [row, image] : rows)
        if (row.size)
            std::remove(image.c_str());
}

int main(int argc, char** argv)
{
    // [--network | --batch | --crc] and image sizes in KiB; 64 and 512 by default.
    // --network: only the table of network serial server links; --batch: only the batch
    // table; --crc: only the tables of verify by the chip's CRC and of a re-flash.
    const bool networkOnly = argc > 1 && std::string(argv[1]) == "--network";
    const bool batchOnly = argc > 1 && std::string(argv[1]) == "--batch";
    const bool crcOnly = argc > 1 && std::string(argv[1]) == "--crc";
    // --flasher [IMAGE]: only the flasher's table, with IMAGE as its realistic image.
    if (argc > 1 && std::string(argv[1]) == "--flasher") {
        flasherTable(argc > 2 ? argv[2] : "");
        return 0;
    }
    std::vector<size_t> sizes;
    for (int i = networkOnly || batchOnly || crcOnly ? 2 : 1; i < argc; ++i)
        sizes.push_back(std::stoul(argv[i]) * 1024u);
    if (sizes.empty())
        sizes = {64u * 1024u, 512u * 1024u};
    if (networkOnly) {
        networkTable(sizes.front());
        return 0;
    }
    if (batchOnly) {
        batchTable(sizes.front());
        return 0;
    }
    if (crcOnly) {
        crcTables(sizes.front());
        return 0;
    }
    eraseTable();
    uploadTable("Random images into an STM32F405 (1 MB of 16 to 128 KB sectors) whose bootloader offers no GET "
                "CHECKSUM, with verify (ours by the check program's CRC, stm32flash -v by reading back):",
                sizes, false, {true}, true);
    uploadTable("0xFF-padded image into the same chip:", {512u * 1024u}, true, {false, true}, false);
    crcTables(sizes.front());
    networkTable(sizes.front());
    batchTable(sizes.front());
    return 0;
}
