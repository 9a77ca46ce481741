#pragma once
#include "ModemLineBoardLink.h"
#include "SerialPort.h"
#include "VisibleText.h"

// Waits of a serial link, in milliseconds.
struct SerialLinkTiming : BootLineTiming {
    int openAttempts = 3;
    int openRetryMs = 500; // pause before another open attempt
    int writeTimeoutMs = 5000;
};

// A serial port at 8 data bits, even parity, one stop bit, with BOOT0 and reset on
// its modem lines as the wiring says.
class SerialBoardLink : public ModemLineBoardLink {
public:
    SerialBoardLink(std::string port, unsigned baud, BootLineWiring wiring,
                    std::shared_ptr<ModemLineDriver> lineDriver = nullptr, SerialLinkTiming timing = {});

    // The bootloader's UART frame: 8 data bits, even parity, one stop bit.
    static LineFormat lineFormatAt(unsigned baud);

    bool open() override;
    void close() override { FPort.close(); }
    std::string name() const override { return visibleText(FPortName); }
    LinkCapabilities capabilities() const override
    {
        LinkCapabilities capabilities = ModemLineBoardLink::capabilities();
        capabilities.serialDevice = true;
        capabilities.settableRate = true;
        return capabilities;
    }
    unsigned lineBitRate() const override { return FBaud; }
    bool setLineBitRate(unsigned baud) override;
    void sendString(const std::string& bytes) override { FPort.sendString(bytes); }
    std::string recvPacket(int ms) override { return FPort.recvPacket(ms); }
    bool canRead(int ms) override { return FPort.canRead(ms); }
    size_t discardInput() override { return FPort.discardInput(); }
    const LinkResult& lastResult() const override { return FPort.lastResult(); }
    std::string lowLatencyMissing() const override { return FPort.lowLatencyMissing(); }

protected:
    ControlResult setModemLine(ModemLine line, bool asserted) override;

private:
    std::string FPortName;
    unsigned FBaud;
    SerialLinkTiming FTiming;
    SerialPort FPort;
};
