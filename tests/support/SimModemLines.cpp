#include "SimModemLines.h"

#include <cerrno>

SimModemLines::SimModemLines(const std::string& address)
{
    const auto colon = address.rfind(':');
    FSocket.createSocket();
    FSocket.connect(address.substr(0, colon), address.substr(colon + 1));
}

int SimModemLines::set(ModemLine line, bool asserted)
{
    std::lock_guard guard(FLock);
    FSocket.sendString(std::string(line == ModemLine::Rts ? "RTS " : "DTR ") + (asserted ? "1" : "0"));
    if (const LinkResult& sent = FSocket.lastResult(); !sent.ok())
        return sent.systemCode != 0 ? sent.systemCode : EIO;
    return FSocket.recvPacket(5000) == "OK" ? 0 : EIO;
}
