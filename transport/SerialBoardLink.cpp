#include "SerialBoardLink.h"

#include <cstring>

SerialBoardLink::SerialBoardLink(std::string port, unsigned baud, BootLineWiring wiring,
                                 std::shared_ptr<ModemLineDriver> lineDriver, SerialLinkTiming timing)
    : FPortName(std::move(port)), FBaud(baud), FWiring(wiring), FTiming(timing)
{
    FPort.SetDeadlockTimeout(FTiming.writeTimeoutMs);
    FPort.SetLinesDriveBoard(!FWiring.none());
    FPort.SetModemLineDriver(std::move(lineDriver));
}

bool SerialBoardLink::Open()
{
    for (int attempt = 1; attempt <= FTiming.openAttempts; ++attempt) {
        if (attempt > 1 && !Pause(FTiming.openRetryMs))
            break;
        FPort.Connect(FPortName);
        FPort.Config(static_cast<int>(FBaud), 8, 'E', 0, false, false);
        if (FPort.LastError() == 0)
            return true;
    }
    return false;
}

ControlResult SerialBoardLink::drive(const std::optional<LineUse>& use, bool active)
{
    if (!use)
        return ControlResult::notSupported("this port cannot drive BOOT0/reset: choose the boot lines wiring");
    if (const int err = FPort.SetModemLine(use->line, use->assertedFor(active)))
        return ControlResult::failed("cannot set " + std::string(modemLineName(use->line)) + " on " + FPortName +
                                     ": " + std::strerror(err) + " (a port without modem lines cannot drive BOOT0/reset)");
    return ControlResult::done();
}

ControlResult SerialBoardLink::SetBoot0(bool high) { return drive(FWiring.boot0, high); }

ControlResult SerialBoardLink::PulseReset()
{
    ControlResult result = drive(FWiring.reset, true);
    if (!result.ok())
        return result;
    Pause(FTiming.resetPulseMs);
    // Released even after a stop request: a board is never left held in reset.
    result = drive(FWiring.reset, false);
    if (result.ok())
        Pause(FTiming.bootloaderStartMs);
    return result;
}
