// What the serial port does the same on every system; SerialPort_linux.cpp and
// SerialPort_win32.cpp hold the rest.
#include "SerialPort.h"

SerialPort::~SerialPort()
{
    if (FHandle != -1)
        close();
}

void SerialPort::setOk()
{
    FResult = LinkResult::success();
}

void SerialPort::setError(LinkResult::Kind kind, std::string text, int systemCode)
{
    FResult = LinkResult::failure(kind, std::move(text), systemCode);
}

bool SerialPort::refusedWhileClosed(bool keepEarlier)
{
    if (FHandle != -1)
        return false;
    if (!keepEarlier || FResult.ok())
        setError(LinkResult::Kind::Refused, "Port " + FShownName + " is not open");
    return true;
}

bool SerialPort::canRead(int ms)
{
    if (FHandle == -1)
        return false;
    return waitReadable(ms);
}
