#include "FlashFile.h"
#include "Fleet.h"
#include "Options.h"
#include "PtyFront.h"
#include "Rfc2217Front.h"
#include "SignalWatch.h"
#include "Target.h"
#include "WifiFront.h"
#include "Wire.h"

#include <exception>
#include <iostream>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
// One target behind its front until SIGINT or SIGTERM; the exit code.
int serveOne(const SimOptions& options)
{
    TargetConfig config = options.target;
    if (options.baud != 0)
        config.lineBaud = options.baud;
    // A process serves one target: its id makes the target's own.
    config.uniqueId = options.uniqueId.value_or(std::array<uint32_t, 3>{static_cast<uint32_t>(::getpid()), 0, 0x53494D00});
    Target target(config, options.faults);
    if (!options.loadFile.empty()) {
        if (const auto error = loadFlash(options.loadFile, target.memory())) {
            std::cerr << "stm32-sim: " << *error << "\n";
            return 2;
        }
    }
    try {
        SignalWatch signals;
        Wire wire(target, options.baud);
        wire.setAdapterLimit(options.adapterLimit);
        wire.setAdapterNoise(options.adapterNoise);
        switch (options.front) {
        case FrontKind::Serial:
            PtyFront(wire, options.boardWiring, options.autoBaud).run(signals);
            break;
        case FrontKind::Rfc2217:
            Rfc2217Front(wire, options.autoBaud ? 0 : options.baud, options.listenIp, options.listenPort,
                         options.boardWiring, options.autoBaud)
                .run(signals);
            break;
        case FrontKind::Wifi:
            WifiFront(options.module, options.baud, wire).run(signals);
            break;
        }
        if (options.stats) {
            const Wire::Totals& t = wire.totals();
            std::cout << "STATS rx " << t.received << " tx " << t.sent << " work-us " << t.work.count()
                      << " erased-pages " << target.pagesErased() << std::endl;
        }
    } catch (const std::exception& e) {
        std::cerr << "stm32-sim: " << e.what() << "\n";
        return 1;
    }
    if (!options.dumpFile.empty()) {
        if (const auto error = dumpFlash(options.dumpFile, target.memory())) {
            std::cerr << "stm32-sim: " << *error << "\n";
            return 1;
        }
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const CommandLine line = parseCommandLine({argv + 1, argv + argc});
    if (line.outcome == CommandLine::Outcome::Help) {
        std::cout << usageText();
        return 0;
    }
    if (line.outcome == CommandLine::Outcome::Version) {
        std::cout << "stm32-sim " APP_VERSION "\n";
        return 0;
    }
    if (line.outcome == CommandLine::Outcome::Error) {
        std::cerr << "stm32-sim: " << line.error << "\nTry 'stm32-sim --help' for more information.\n";
        return 2;
    }
    const SimOptions& options = line.options;
    // Answers are due at exact wire times; the default 50 us timer slack would
    // add to every round trip of a paced line.
    ::prctl(PR_SET_TIMERSLACK, 1UL);
    return options.count > 1 ? serveFleet(options, serveOne) : serveOne(options);
}
