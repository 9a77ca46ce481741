#pragma once
#include "SerialLink.h"

// A POSIX serial device (or pseudo-terminal) opened for one user at a time.
class SerialPort : public SerialLink {
public:
    SerialPort() = default;
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    void SetDeadlockTimeout(int ms) override { FDeadlockTimeout = ms; }
    // Opens the port exclusively, asserts RTS and DTR and discards pending data.
    void Connect(const std::string& portName) override;
    void Config(int baud, int bits, char parity, int stop, bool softFlow, bool hardFlow) override;
    void SendString(const std::string& bytes) override;
    std::string RecvPacket(int ms) override;
    bool CanRead(int ms) override;
    // Discards pending data, drops RTS and DTR, closes the port.
    void CloseSocket() override;

    int LastError() const override { return FLastError; }
    std::string LastErrorDesc() const override { return FLastErrorDesc; }

private:
    void setOk();
    void setError(int code, std::string text);
    void setErrno(int err, const std::string& what);
    bool waitReadable(int ms);

    int FHandle = -1;
    std::string FPortName;
    int FDeadlockTimeout = 1000;
    int FLastError = 0;
    std::string FLastErrorDesc;
};
