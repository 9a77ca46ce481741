#include "SerialBoardLink.h"

#include <cstring>

SerialBoardLink::SerialBoardLink(std::string port, unsigned baud, BootLineWiring wiring,
                                 std::shared_ptr<ModemLineDriver> lineDriver, SerialLinkTiming timing)
    : ModemLineBoardLink(wiring, timing), FPortName(std::move(port)), FBaud(baud), FTiming(timing)
{
    FPort.SetWriteTimeout(FTiming.writeTimeoutMs);
    FPort.SetLinesDriveBoard(!wiring.none());
    FPort.SetModemLineDriver(std::move(lineDriver));
}

LineFormat SerialBoardLink::LineFormatAt(unsigned baud)
{
    LineFormat format;
    format.baud = static_cast<int>(baud);
    format.dataBits = 8;
    format.parity = 'E';
    format.stopBits = 1;
    return format;
}

bool SerialBoardLink::Open()
{
    for (int attempt = 1; attempt <= FTiming.openAttempts; ++attempt) {
        if (attempt > 1 && !Pause(FTiming.openRetryMs))
            break;
        FPort.Connect(FPortName);
        FPort.Config(LineFormatAt(FBaud));
        if (FPort.LastResult().ok())
            return true;
    }
    return false;
}

ControlResult SerialBoardLink::SetModemLine(ModemLine line, bool asserted)
{
    if (const int err = FPort.SetModemLine(line, asserted))
        return ControlResult::failed("cannot set " + std::string(modemLineName(line)) + " on " + Name() + ": " +
                                     std::strerror(err) + " (a port without modem lines cannot drive BOOT0/reset)");
    return ControlResult::done();
}
