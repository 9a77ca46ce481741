/*
 * Keeps the component's settings in a core shared with its send and server threads, starts those
 * threads, and turns the server thread's reports into onUdpStatus events. Each udpClientSendTo
 * starts a fresh send thread. setUdpActive starts or stops the single server thread, whose start
 * and end come back on the main thread through serverStatus and serverThreadTerminated. Received
 * messages reach doGetPacketUdp, which the core calls on the main thread while the worker waits
 * for the answer.
 */
#include "UdpMessenger.h"

#include "CodePage.h"
#include "UdpMessengerCore.h"
#include "UdpSendThread.h"
#include "UdpServerThread.h"

UdpMessenger::UdpMessenger(MainThread& mainThread, std::shared_ptr<AdapterSource> adapters)
    : FCore(std::make_shared<UdpMessengerCore>(mainThread)),
      FAdapters(adapters ? std::move(adapters) : std::shared_ptr<AdapterSource>(makeSystemAdapterSource()))
{
    // The threads reach this object only through the core's owner pointer; the destructor clears
    // it.
    FCore->owner = this;
    pcIps();
    refreshPcIp();
    // setPcName and setPcMac ignore their argument; these calls fill the name and MAC at
    // construction.
    setPcName("");
    setPcMac("");
}

UdpMessenger::~UdpMessenger()
{
    // Clearing owner first makes every event a thread posts later find null and drop. The core
    // itself lives on in the threads' shared pointers.
    FCore->owner = nullptr;
    FCore->closing = true;
    if (FServerThread)
        FServerThread->stop();
}

bool UdpMessenger::utf8() const { return FCore->utf8; }
void UdpMessenger::setUtf8(bool v) { FCore->utf8 = v; }
bool UdpMessenger::getDataAsHex() const { return FCore->getDataAsHex; }
void UdpMessenger::setGetDataAsHex(bool v) { FCore->getDataAsHex = v; }
bool UdpMessenger::udpBroadcast() const { return FCore->udpBroadcast; }
void UdpMessenger::setUdpBroadcast(bool v) { FCore->udpBroadcast = v; }
std::string UdpMessenger::udpLineEndTx() const { return FCore->udpLineEndTx(); }
void UdpMessenger::setUdpLineEndTx(std::string v) { FCore->setUdpLineEndTx(std::move(v)); }
std::string UdpMessenger::udpLineEndRx() const { return FCore->udpLineEndRx(); }
void UdpMessenger::setUdpLineEndRx(std::string v) { FCore->setUdpLineEndRx(std::move(v)); }
int UdpMessenger::udpRxTimeout() const { return FCore->udpRxTimeout; }
void UdpMessenger::setUdpRxTimeout(int ms) { FCore->udpRxTimeout = ms; }
void UdpMessenger::setAnswerWaitMs(int ms) { FCore->answerWaitMs = ms; }
bool UdpMessenger::threadsRunning() const { return FCore->threadsRunning > 0; }

std::string UdpMessenger::convertWin1250ToUtf8(const std::string& value) { return ::convertWin1250ToUtf8(value); }
std::string UdpMessenger::convertUtf8ToWin1250(const std::string& value) { return ::convertUtf8ToWin1250(value); }

void UdpMessenger::udpClientSendTo(const std::string& ip, const std::string& port, const std::string& data)
{
    UdpSendThread::start(FCore, ip, port, data);
}

void UdpMessenger::udpServerSendTo(const std::string& ip, const std::string& port, const std::string& data)
{
    // The text is converted to UTF-8 here when utf8 is set; the server thread then sends the
    // queued bytes unchanged.
    if (FServerThread)
        FServerThread->udpSrvSendTo(ip, port, utf8() ? ::convertWin1250ToUtf8(data) : data);
}

void UdpMessenger::setUdpActive(bool v)
{
    // Setting the current value again does nothing.
    if (v == FUDPActive)
        return;
    if (!v) {
        // The thread ends within its polls; onUdpStatus follows from its end.
        FUDPActive = false;
        if (FServerThread)
            FServerThread->stop();
        return;
    }
    // FServerThread stays set until serverThreadTerminated resets it, so a request to activate
    // while the old thread ends is ignored and udpActive stays false; set it again after
    // onUdpStatus reports inactive.
    if (FServerThread) // still ending after a stop
        return;
    FUDPActive = true;
    // The local IP and receive port are read only here, so changing them counts from the next
    // start.
    FServerThread = UdpServerThread::start(FCore, FUDPLocalIP, FUDPRxPort);
}

void UdpMessenger::serverStatus(bool active, int error, const std::string& errorDesc)
{
    FUDPActive = active;
    FUDPError = error;
    FUDPErrorDesc = errorDesc;
    doUdpStatus();
}

void UdpMessenger::serverThreadTerminated(const UdpServerThread* thread, int error, const std::string& errorDesc)
{
    // Only the current thread's end clears the pointer, so a late end from an older thread cannot
    // drop a newer one.
    if (FServerThread.get() == thread)
        FServerThread.reset();
    serverStatus(false, error, errorDesc);
}

void UdpMessenger::doUdpStatus()
{
    if (onUdpStatus)
        onUdpStatus(this, FUDPActive, FUDPError, FUDPErrorDesc);
}

void UdpMessenger::doGetPacketUdp(UdpPacket& packet)
{
    if (!onGetPacketUdp)
        return;
    try {
        onGetPacketUdp(this, packet.data, packet.dataHex, packet.peerIp, packet.peerPort, packet.response);
    } catch (const std::exception& e) {
        // A failing handler must not take the thread down with it; its answer is dropped.
        packet.response.clear();
        // The active state is kept and only the error fields change, with ExceptionError as the
        // code.
        serverStatus(FUDPActive, ExceptionError, std::string("OnGetPacketUDP error: ") + e.what());
    }
}
