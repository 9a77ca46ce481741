#pragma once
#include "BoardLink.h"
#include "BootLineWiring.h"
#include "SerialPort.h"

// Waits of a serial link, in milliseconds.
struct SerialLinkTiming {
    int openAttempts = 3;
    int openRetryMs = 500;    // pause before another open attempt
    int writeTimeoutMs = 5000;
    // NRST needs microseconds; an adapter applies a line change within a USB frame
    // or two, so the pulse must outlast those.
    int resetPulseMs = 50;
    // The ROM bootloader's start-up after reset (AN2606's start-up times are at most
    // tens of milliseconds) before it listens for 0x7F.
    int bootloaderStartMs = 100;
};

// A serial port at 8 data bits, even parity, one stop bit, with BOOT0 and reset on
// its modem lines as the wiring says.
class SerialBoardLink : public BoardLink {
public:
    SerialBoardLink(std::string port, unsigned baud, BootLineWiring wiring,
                    std::shared_ptr<ModemLineDriver> lineDriver = nullptr, SerialLinkTiming timing = {});

    bool Open() override;
    void Close() override { FPort.CloseSocket(); }
    std::string Name() const override { return FPortName; }
    LinkCapabilities Capabilities() const override { return {false, !FWiring.none(), false}; }
    unsigned LineBitRate() const override { return FBaud; }
    void SendString(const std::string& bytes) override { FPort.SendString(bytes); }
    std::string RecvPacket(int ms) override { return FPort.RecvPacket(ms); }
    bool CanRead(int ms) override { return FPort.CanRead(ms); }
    size_t DiscardInput() override { return FPort.DiscardInput(); }
    int LastError() const override { return FPort.LastError(); }
    std::string LastErrorDesc() const override { return FPort.LastErrorDesc(); }

    ControlResult SetBoot0(bool high) override;
    ControlResult PulseReset() override;

private:
    ControlResult drive(const std::optional<LineUse>& use, bool active);

    std::string FPortName;
    unsigned FBaud;
    BootLineWiring FWiring;
    SerialLinkTiming FTiming;
    SerialPort FPort;
};
