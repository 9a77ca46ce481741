#include "UdpServerThread.h"

#include "SelfFreeingThread.h"
#include "UdpMessenger.h"
#include "UdpText.h"
#include "UdpTextReader.h"

#include <optional>

namespace {

constexpr int PollMs = 10;          // the loop looks at the socket and the queue this often
constexpr int LineReadMs = 100;     // line mode: read of one datagram
constexpr int SendTimeoutMs = 20000;

} // namespace

UdpServerThread::UdpServerThread(std::string localIP, std::string localPort)
    : FUDPLocalHostIP(std::move(localIP)), FUDPLocalPort(std::move(localPort))
{
}

std::shared_ptr<UdpServerThread> UdpServerThread::Start(std::shared_ptr<UdpMessengerCore> core, std::string localIP,
                                              std::string localPort)
{
    std::shared_ptr<UdpServerThread> thread(new UdpServerThread(std::move(localIP), std::move(localPort)));
    auto running = std::make_shared<RunningThread>(std::move(core));
    SelfFreeingThread::start([thread, running] { thread->Execute(running->shared()); });
    return thread;
}

void UdpServerThread::UdpSrvSendTo(const std::string& ip, const std::string& port, const std::string& data)
{
    std::lock_guard lock(csCriticalSection);
    FUDPSendList.push_back({ip, data, port});
}

void UdpServerThread::Execute(const std::shared_ptr<UdpMessengerCore>& core)
{
    int error = 0;
    std::string errorDesc;
    try {
        if (Open()) {
            ReportStarted(*core);
            Serve(*core);
        } else {
            // Reported once, by the end of the thread: it failed to start and has ended.
            // The status event shows the system's own number for it.
            error = FUDPSrvSock.LastResult().systemCode;
            errorDesc = FUDPSrvSock.LastResult().text;
        }
    } catch (const std::exception& e) {
        error = UdpMessenger::ExceptionError;
        errorDesc = std::string("!!! UDP Server END Thread !!! ERROR ") + e.what();
    }
    Finish(core, error, errorDesc);
}

bool UdpServerThread::Open()
{
    // Each step stops at the first failure, so a later step's success cannot hide it.
    FUDPSrvSock.CreateSocket();
    if (FUDPSrvSock.LastResult().ok())
        FUDPSrvSock.SetTimeout(SendTimeoutMs);
    if (FUDPSrvSock.LastResult().ok())
        FUDPSrvSock.Bind(FUDPLocalHostIP, FUDPLocalPort);
    if (FUDPSrvSock.LastResult().ok())
        FUDPSrvSock.SetMulticastTTL(64);
    return FUDPSrvSock.LastResult().ok();
}

void UdpServerThread::ReportStarted(UdpMessengerCore& core)
{
    core.Main.invoke([&core, this] {
        // A stop asked for before the start was reported leaves the server inactive.
        if (core.Owner)
            core.Owner->ServerStatus(!F_STOP, 0, "");
    });
}

void UdpServerThread::Finish(const std::shared_ptr<UdpMessengerCore>& core, int error, const std::string& errorDesc)
{
    FUDPSrvSock.CloseSocket();
    {
        std::lock_guard lock(csCriticalSection);
        FUDPSendList.clear();
    }
    core->Main.post([core, self = shared_from_this(), error, errorDesc] {
        if (core->Owner)
            core->Owner->ServerThreadTerminated(self.get(), error, errorDesc);
    });
}

void UdpServerThread::Serve(UdpMessengerCore& core)
{
    UdpTextReader reader(FUDPSrvSock, F_STOP);
    while (!F_STOP) {
        if (reader.CanReadEx(PollMs))
            Receive(core, reader);
        SendQueued(core);
    }
}

void UdpServerThread::Receive(UdpMessengerCore& core, UdpTextReader& reader)
{
    const std::string lineEnd = RxLineEnd(core.UDPLineEndRx());
    int rxTimeout = core.UDPRxTimeout;
    if (rxTimeout < 1) {
        core.UDPRxTimeout.compare_exchange_strong(rxTimeout, 1);
        rxTimeout = 1;
    }
    if (lineEnd == "\r" || lineEnd == "\r\n" || lineEnd == "\n") {
        // Line mode: every datagram is one line.
        while (reader.CanReadEx(PollMs) && !F_STOP) {
            const std::string line = reader.RecvPacket(LineReadMs);
            if (!line.empty())
                Deliver(core, line + lineEnd);
        }
    } else if (!lineEnd.empty()) {
        // Terminator mode: the pieces of one message are joined without their terminators.
        reader.SetConvertLineEnd(false);
        const std::string text = reader.RecvPieces(rxTimeout, lineEnd, "");
        if (!text.empty())
            Deliver(core, text);
    } else {
        // Packet mode: every datagram is one message.
        while (reader.CanReadEx(PollMs) && !F_STOP) {
            const std::string packet = reader.RecvPacket(rxTimeout);
            if (reader.LastResult().ok())
                Deliver(core, packet);
        }
    }
}

void UdpServerThread::Deliver(UdpMessengerCore& core, const std::string& bytes)
{
    // The socket's peer is still the sender of this message.
    core.AnswerMessage(FUDPSrvSock, bytes, core.GetDataAsHex, core.UDPLineEndRx());
}

void UdpServerThread::SendQueued(UdpMessengerCore& core)
{
    std::optional<QueuedDatagram> entry;
    {
        std::lock_guard lock(csCriticalSection);
        if (FUDPSendList.empty())
            return;
        entry = FUDPSendList.front();
    }
    FUDPSrvSock.EnableBroadcast(core.UDPBroadcast);
    if (FUDPSrvSock.LastResult().ok())
        FUDPSrvSock.Connect(entry->ip, entry->port);
    if (FUDPSrvSock.LastResult().ok())
        FUDPSrvSock.SendString(entry->data + TxLineEnd(core.UDPLineEndTx()));
    std::lock_guard lock(csCriticalSection);
    FUDPSendList.pop_front();
}
