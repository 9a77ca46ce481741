#pragma once
#include "LineFormat.h"
#include "LinkResult.h"
#include "ModemLineDriver.h"
#include "SerialLowLatency.h"

#include <cstdint>
#include <memory>
#include <string>

// A serial device (or pseudo-terminal) opened for one user at a time: a device node
// on Linux, COM5 or \\.\COM10 (or any Comm API path) on Windows.
// Operations never throw; each leaves its outcome in lastResult.
class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Write time-out in milliseconds.
    void setWriteTimeout(int ms) { FWriteTimeout = ms; }
    // When the modem lines drive a board's BOOT0 and reset, opening and closing
    // leave them alone: the board keeps running what the last command left it in.
    void setLinesDriveBoard(bool v) { FLinesDriveBoard = v; }
    void setModemLineDriver(std::shared_ptr<ModemLineDriver> driver) { FLineDriver = std::move(driver); }
    // Stands in for the serial driver's low-latency mode (tests); unset: the system's.
    void setLowLatencyDriver(std::shared_ptr<SerialLowLatency> driver) { FLowLatency = std::move(driver); }
    // Opens the port exclusively and discards pending data; asserts RTS and DTR
    // unless they drive a board. On Linux it asks the driver for low latency.
    void connect(const std::string& portName);
    // Why the open port has no low latency; empty when it has it or needs none (Windows:
    // the adapter's latency is a setting of its driver, made outside this program).
    std::string lowLatencyMissing() const;
    // Raw mode in that format; a pseudo-terminal keeps no parity, and is used all the same.
    void config(const LineFormat& format);
    void sendString(const std::string& bytes);
    std::string recvPacket(int ms);
    bool canRead(int ms);
    // Reads and drops what has arrived; the number of bytes dropped.
    size_t discardInput();
    // 0, or the system's code of the refusal (a pseudo-terminal has no modem lines).
    int setModemLine(ModemLine line, bool asserted);
    // Discards pending data, drops RTS and DTR unless they drive a board, leaves the
    // driver's low-latency flag as it found it, closes the port.
    void close();

    const LinkResult& lastResult() const { return FResult; }

private:
    void setOk();
    void setError(LinkResult::Kind kind, std::string text, int systemCode = 0);
    // The system's code err, its kind and words after what and the port's name.
    void setSystemError(int err, const std::string& what);
    bool waitReadable(int ms);
    // True, with the link's error, when the port is not open; keepEarlier leaves a
    // reason connect gave (permission, busy, missing) in place.
    bool refusedWhileClosed(bool keepEarlier = false);

    std::intptr_t FHandle = -1; // the system's descriptor or handle
    // Windows cannot wait for input without reading it: the byte read while waiting.
    std::string FReadAhead;
    std::string FShownName; // the port's name in messages, control characters escaped
    int FWriteTimeout = 1000;
    bool FLinesDriveBoard = false;
    std::shared_ptr<ModemLineDriver> FLineDriver;
    std::shared_ptr<SerialLowLatency> FLowLatency;
    LowLatencyRequest FLatency;
    LinkResult FResult;
};
