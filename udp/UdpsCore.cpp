#include "UdpsCore.h"

#include "QsUDPS.h"

std::string UdpsCore::UDPLineEndTx() const
{
    std::lock_guard lock(FMutex);
    return FUDPLineEndTx;
}

std::string UdpsCore::UDPLineEndRx() const
{
    std::lock_guard lock(FMutex);
    return FUDPLineEndRx;
}

void UdpsCore::SetUDPLineEndTx(std::string v)
{
    std::lock_guard lock(FMutex);
    FUDPLineEndTx = std::move(v);
}

void UdpsCore::SetUDPLineEndRx(std::string v)
{
    std::lock_guard lock(FMutex);
    FUDPLineEndRx = std::move(v);
}

std::string UdpsCore::HandOver(TUdpPacket packet)
{
    // Synchronous, so the thread reads the answer only after the handler has returned.
    Main.invoke([this, &packet] {
        if (Owner)
            Owner->DoGetPacketUDP(packet);
    });
    return packet.UdpResponse;
}
