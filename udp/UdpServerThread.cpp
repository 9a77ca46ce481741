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

UdpServerThread::UdpServerThread(std::string localIp, std::string localPort)
    : FUDPLocalHostIP(std::move(localIp)), FUDPLocalPort(std::move(localPort))
{
}

std::shared_ptr<UdpServerThread> UdpServerThread::start(std::shared_ptr<UdpMessengerCore> core, std::string localIp,
                                              std::string localPort)
{
    std::shared_ptr<UdpServerThread> thread(new UdpServerThread(std::move(localIp), std::move(localPort)));
    auto running = std::make_shared<RunningThread>(std::move(core));
    SelfFreeingThread::start([thread, running] { thread->execute(running->shared()); });
    return thread;
}

void UdpServerThread::udpSrvSendTo(const std::string& ip, const std::string& port, const std::string& data)
{
    std::lock_guard lock(FSendListMutex);
    FUDPSendList.push_back({ip, data, port});
}

void UdpServerThread::execute(const std::shared_ptr<UdpMessengerCore>& core)
{
    int error = 0;
    std::string errorDesc;
    try {
        if (open()) {
            reportStarted(*core);
            serve(*core);
        } else {
            // Reported once, by the end of the thread: it failed to start and has ended.
            // The status event shows the system's own number for it.
            error = FUDPSrvSock.lastResult().systemCode;
            errorDesc = FUDPSrvSock.lastResult().text;
        }
    } catch (const std::exception& e) {
        error = UdpMessenger::ExceptionError;
        errorDesc = std::string("!!! UDP Server END Thread !!! ERROR ") + e.what();
    }
    finish(core, error, errorDesc);
}

bool UdpServerThread::open()
{
    // Each step stops at the first failure, so a later step's success cannot hide it.
    FUDPSrvSock.createSocket();
    if (FUDPSrvSock.lastResult().ok())
        FUDPSrvSock.setTimeout(SendTimeoutMs);
    if (FUDPSrvSock.lastResult().ok())
        FUDPSrvSock.bind(FUDPLocalHostIP, FUDPLocalPort);
    if (FUDPSrvSock.lastResult().ok())
        FUDPSrvSock.setMulticastTtl(64);
    return FUDPSrvSock.lastResult().ok();
}

void UdpServerThread::reportStarted(UdpMessengerCore& core)
{
    core.mainThread.invoke([&core, this] {
        // A stop asked for before the start was reported leaves the server inactive.
        if (core.owner)
            core.owner->serverStatus(!FStop, 0, "");
    });
}

void UdpServerThread::finish(const std::shared_ptr<UdpMessengerCore>& core, int error, const std::string& errorDesc)
{
    FUDPSrvSock.closeSocket();
    {
        std::lock_guard lock(FSendListMutex);
        FUDPSendList.clear();
    }
    core->mainThread.post([core, self = shared_from_this(), error, errorDesc] {
        if (core->owner)
            core->owner->serverThreadTerminated(self.get(), error, errorDesc);
    });
}

void UdpServerThread::serve(UdpMessengerCore& core)
{
    UdpTextReader reader(FUDPSrvSock, FStop);
    while (!FStop) {
        if (reader.canReadEx(PollMs))
            receive(core, reader);
        sendQueued(core);
    }
}

void UdpServerThread::receive(UdpMessengerCore& core, UdpTextReader& reader)
{
    const std::string lineEnd = rxLineEnd(core.udpLineEndRx());
    int rxTimeout = core.udpRxTimeout;
    if (rxTimeout < 1) {
        core.udpRxTimeout.compare_exchange_strong(rxTimeout, 1);
        rxTimeout = 1;
    }
    if (lineEnd == "\r" || lineEnd == "\r\n" || lineEnd == "\n") {
        // Line mode: every datagram is one line.
        while (reader.canReadEx(PollMs) && !FStop) {
            const std::string line = reader.recvPacket(LineReadMs);
            if (!line.empty())
                deliver(core, line + lineEnd);
        }
    } else if (!lineEnd.empty()) {
        // Terminator mode: the pieces of one message are joined without their terminators.
        reader.setConvertLineEnd(false);
        const std::string text = reader.recvPieces(rxTimeout, lineEnd, "");
        if (!text.empty())
            deliver(core, text);
    } else {
        // Packet mode: every datagram is one message.
        while (reader.canReadEx(PollMs) && !FStop) {
            const std::string packet = reader.recvPacket(rxTimeout);
            if (reader.lastResult().ok())
                deliver(core, packet);
        }
    }
}

void UdpServerThread::deliver(UdpMessengerCore& core, const std::string& bytes)
{
    // The socket's peer is still the sender of this message.
    core.answerMessage(FUDPSrvSock, bytes, core.getDataAsHex, core.udpLineEndRx());
}

void UdpServerThread::sendQueued(UdpMessengerCore& core)
{
    std::optional<QueuedDatagram> entry;
    {
        std::lock_guard lock(FSendListMutex);
        if (FUDPSendList.empty())
            return;
        entry = FUDPSendList.front();
    }
    FUDPSrvSock.enableBroadcast(core.udpBroadcast);
    if (FUDPSrvSock.lastResult().ok())
        FUDPSrvSock.connect(entry->ip, entry->port);
    if (FUDPSrvSock.lastResult().ok())
        FUDPSrvSock.sendString(entry->data + txLineEnd(core.udpLineEndTx()));
    std::lock_guard lock(FSendListMutex);
    FUDPSendList.pop_front();
}
