#include "UdpMessengerCore.h"

#include "UdpMessenger.h"

std::string UdpMessengerCore::UDPLineEndTx() const
{
    std::lock_guard lock(FMutex);
    return FUDPLineEndTx;
}

std::string UdpMessengerCore::UDPLineEndRx() const
{
    std::lock_guard lock(FMutex);
    return FUDPLineEndRx;
}

void UdpMessengerCore::SetUDPLineEndTx(std::string v)
{
    std::lock_guard lock(FMutex);
    FUDPLineEndTx = std::move(v);
}

void UdpMessengerCore::SetUDPLineEndRx(std::string v)
{
    std::lock_guard lock(FMutex);
    FUDPLineEndRx = std::move(v);
}

std::string UdpMessengerCore::HandOver(UdpPacket packet)
{
    // Synchronous, so the thread reads the answer only after the handler has returned.
    Main.invoke([this, &packet] {
        if (Owner)
            Owner->DoGetPacketUDP(packet);
    });
    return packet.UdpResponse;
}
