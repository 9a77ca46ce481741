#include "SimModemLines.h"

#include <cerrno>

SimModemLines::SimModemLines(const std::string& address)
{
    const auto colon = address.rfind(':');
    FSocket.CreateSocket();
    FSocket.Connect(address.substr(0, colon), address.substr(colon + 1));
}

int SimModemLines::Set(ModemLine line, bool asserted)
{
    std::lock_guard guard(FLock);
    FSocket.SendString(std::string(line == ModemLine::Rts ? "RTS " : "DTR ") + (asserted ? "1" : "0"));
    if (const LinkResult& sent = FSocket.LastResult(); !sent.ok())
        return sent.systemCode != 0 ? sent.systemCode : EIO;
    return FSocket.RecvPacket(5000) == "OK" ? 0 : EIO;
}
