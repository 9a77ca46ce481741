#include "UdpMessengerCore.h"

#include "CodePage.h"
#include "UdpMessenger.h"
#include "UdpSocket.h"
#include "UdpText.h"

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

void UdpMessengerCore::AnswerMessage(UdpSocket& socket, const std::string& bytes, bool withHex,
                                     const std::string& lineEndSetting)
{
    UdpPacket packet;
    if (withHex)
        packet.DataHEX = PacketHexText(bytes);
    packet.Data = UTF8 ? ConvertUTF8toWin1250(bytes) : bytes;
    packet.PeerIP = socket.GetRemoteSinIP();
    packet.PeerPort = std::to_string(socket.GetRemoteSinPort());
    std::string answer = HandOver(std::move(packet));
    if (answer.empty())
        return;
    if (UTF8)
        answer = ConvertWin1250toUTF8(answer);
    socket.SendString(answer + TxLineEnd(lineEndSetting));
}
