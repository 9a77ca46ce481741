#include "SerialBoardLink.h"

#include <cstring>

SerialBoardLink::SerialBoardLink(std::string port, unsigned baud, BootLineWiring wiring,
                                 std::shared_ptr<ModemLineDriver> lineDriver, SerialLinkTiming timing)
    : ModemLineBoardLink(wiring, timing), FPortName(std::move(port)), FBaud(baud), FTiming(timing)
{
    FPort.setWriteTimeout(FTiming.writeTimeoutMs);
    FPort.setLinesDriveBoard(!wiring.none());
    FPort.setModemLineDriver(std::move(lineDriver));
}

LineFormat SerialBoardLink::lineFormatAt(unsigned baud)
{
    LineFormat format;
    format.baud = static_cast<int>(baud);
    format.dataBits = 8;
    format.parity = 'E';
    format.stopBits = 1;
    return format;
}

bool SerialBoardLink::open()
{
    for (int attempt = 1; attempt <= FTiming.openAttempts; ++attempt) {
        if (attempt > 1 && !pause(FTiming.openRetryMs))
            break;
        FPort.connect(FPortName);
        FPort.config(lineFormatAt(FBaud));
        if (FPort.lastResult().ok())
            return true;
    }
    return false;
}

bool SerialBoardLink::setLineBitRate(unsigned baud)
{
    FPort.config(lineFormatAt(baud));
    if (!FPort.lastResult().ok())
        return false;
    FBaud = baud;
    return true;
}

ControlResult SerialBoardLink::setModemLine(ModemLine line, bool asserted)
{
    if (const int err = FPort.setModemLine(line, asserted))
        return ControlResult::failed("cannot set " + std::string(modemLineName(line)) + " on " + name() + ": " +
                                     std::strerror(err) + " (a port without modem lines cannot drive BOOT0/reset)");
    return ControlResult::done();
}
