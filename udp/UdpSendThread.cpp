#include "UdpSendThread.h"

#include "CodePage.h"
#include "SelfFreeingThread.h"
#include "UdpText.h"
#include "UdpTextReader.h"


namespace {

constexpr int AnswerReadMs = 5000;   // one read of an answer
constexpr int SocketTimeoutMs = 20000;

} // namespace

bool OpenSendSocket(UdpSocket& socket, const std::string& ip, const std::string& port)
{
    socket.CreateSocket();
    if (socket.LastResult().ok())
        socket.Bind("0.0.0.0", "0");
    if (socket.LastResult().ok())
        socket.SetTimeout(SocketTimeoutMs);
    if (socket.LastResult().ok())
        socket.SetMulticastTTL(64);
    if (socket.LastResult().ok())
        socket.EnableBroadcast(ip.find("255") != std::string::npos);
    if (socket.LastResult().ok())
        socket.Connect(ip, port);
    return socket.LastResult().ok();
}

UdpSendThread::UdpSendThread(std::string ip, std::string port, std::string data)
    : FRemoteIP(std::move(ip)), FRemotePort(std::move(port)), FData(std::move(data))
{
}

void UdpSendThread::Start(std::shared_ptr<UdpMessengerCore> core, std::string ip, std::string port, std::string data)
{
    std::shared_ptr<UdpSendThread> thread(new UdpSendThread(std::move(ip), std::move(port), std::move(data)));
    auto running = std::make_shared<RunningThread>(std::move(core));
    SelfFreeingThread::start([thread, running] {
        try {
            thread->Execute(running->core());
        } catch (const std::exception&) {
            // The send thread reports nothing; a failure only ends it.
        }
    });
}

void UdpSendThread::Execute(UdpMessengerCore& core)
{
    const std::string payload = core.UTF8 ? ConvertWin1250toUTF8(FData) : FData;
    if (payload.empty())
        return;
    UdpSocket socket;
    if (!OpenSendSocket(socket, FRemoteIP, FRemotePort))
        return;
    socket.SendString(payload + TxLineEnd(core.UDPLineEndTx()));
    if (!socket.LastResult().ok())
        return;
    UdpTextReader reader(socket, core.Closing);
    while (reader.CanReadEx(core.AnswerWaitMs)) {
        const std::string answer = ReadAnswer(core, reader);
        // A response goes back to the sender of the answer, which the receive made the peer.
        if (!answer.empty())
            core.AnswerMessage(socket, answer, false, core.UDPLineEndTx());
    }
}

std::string UdpSendThread::ReadAnswer(UdpMessengerCore& core, UdpTextReader& reader)
{
    // On this side "LF" is no name: such a setting waits for the letters L and F.
    const std::string lineEnd = TxLineEnd(core.UDPLineEndRx());
    if (lineEnd == "\r" || lineEnd == "\r\n") {
        reader.SetConvertLineEnd(true);
        return reader.RecvPieces(AnswerReadMs, "\r\n", lineEnd);
    }
    if (!lineEnd.empty()) {
        reader.SetConvertLineEnd(false);
        return reader.RecvPieces(AnswerReadMs, lineEnd, lineEnd);
    }
    const std::string packet = reader.RecvPacket(AnswerReadMs);
    return reader.LastResult().ok() ? packet : std::string();
}
