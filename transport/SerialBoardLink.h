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
    static LineFormat LineFormatAt(unsigned baud);

    bool Open() override;
    void Close() override { FPort.Close(); }
    std::string Name() const override { return VisibleText(FPortName); }
    LinkCapabilities Capabilities() const override
    {
        LinkCapabilities capabilities = ModemLineBoardLink::Capabilities();
        capabilities.serialDevice = true;
        return capabilities;
    }
    unsigned LineBitRate() const override { return FBaud; }
    void SendString(const std::string& bytes) override { FPort.SendString(bytes); }
    std::string RecvPacket(int ms) override { return FPort.RecvPacket(ms); }
    bool CanRead(int ms) override { return FPort.CanRead(ms); }
    size_t DiscardInput() override { return FPort.DiscardInput(); }
    const LinkResult& LastResult() const override { return FPort.LastResult(); }
    std::string LowLatencyMissing() const override { return FPort.LowLatencyMissing(); }

protected:
    ControlResult SetModemLine(ModemLine line, bool asserted) override;

private:
    std::string FPortName;
    unsigned FBaud;
    SerialLinkTiming FTiming;
    SerialPort FPort;
};
