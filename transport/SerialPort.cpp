// What the serial port does the same on every system; SerialPort_linux.cpp and
// SerialPort_win32.cpp hold the rest.
#include "SerialPort.h"

SerialPort::~SerialPort()
{
    if (FHandle != -1)
        CloseSocket();
}

void SerialPort::setOk()
{
    FLastError = 0;
    FLastErrorDesc.clear();
}

void SerialPort::setError(int code, std::string text)
{
    FLastError = code;
    FLastErrorDesc = std::move(text);
}

bool SerialPort::CanRead(int ms)
{
    if (FHandle == -1)
        return false;
    return waitReadable(ms);
}
