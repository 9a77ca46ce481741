/*
 * Guards the two line-end strings with a mutex, because unlike the other settings they cannot be
 * atomic. handOver and answerMessage run on send and server threads: they block while the main
 * thread runs the handler, then send its answer back to the peer.
 */
#include "UdpMessengerCore.h"

#include "CodePage.h"
#include "UdpMessenger.h"
#include "UdpSocket.h"
#include "UdpText.h"

std::string UdpMessengerCore::udpLineEndTx() const
{
    std::lock_guard lock(FMutex);
    return FUDPLineEndTx;
}

std::string UdpMessengerCore::udpLineEndRx() const
{
    std::lock_guard lock(FMutex);
    return FUDPLineEndRx;
}

void UdpMessengerCore::setUdpLineEndTx(std::string v)
{
    std::lock_guard lock(FMutex);
    FUDPLineEndTx = std::move(v);
}

void UdpMessengerCore::setUdpLineEndRx(std::string v)
{
    std::lock_guard lock(FMutex);
    FUDPLineEndRx = std::move(v);
}

std::string UdpMessengerCore::handOver(UdpPacket packet)
{
    // Synchronous, so the thread reads the answer only after the handler has returned.
    mainThread.invoke([this, &packet] {
        if (owner)
            owner->doGetPacketUdp(packet);
    });
    return packet.response;
}

void UdpMessengerCore::answerMessage(UdpSocket& socket, const std::string& bytes, bool withHex,
                                     const std::string& lineEndSetting)
{
    UdpPacket packet;
    if (withHex)
        packet.dataHex = packetHexText(bytes);
    // With utf8 set, the handler sees Win1250 text and its answer is converted back to UTF-8 at
    // the next step.
    packet.data = utf8 ? convertUtf8ToWin1250(bytes) : bytes;
    packet.peerIp = socket.getRemoteSinIp();
    packet.peerPort = std::to_string(socket.getRemoteSinPort());
    std::string answer = handOver(std::move(packet));
    // An empty answer means nothing is sent back.
    if (answer.empty())
        return;
    if (utf8)
        answer = convertWin1250ToUtf8(answer);
    // The line end goes through txLineEnd, so "LF" here sends the letters L and F.
    socket.sendString(answer + txLineEnd(lineEndSetting));
}
