#include "UdpMessenger.h"

#include "CodePage.h"
#include "UdpMessengerCore.h"
#include "UdpSendThread.h"
#include "UdpServerThread.h"

UdpMessenger::UdpMessenger(MainThread& mainThread, std::shared_ptr<AdapterSource> adapters)
    : FCore(std::make_shared<UdpMessengerCore>(mainThread)),
      FAdapters(adapters ? std::move(adapters) : std::shared_ptr<AdapterSource>(MakeSystemAdapterSource()))
{
    FCore->Owner = this;
    pcIPs();
    RefreshPcIP();
    SetpcName("");
    SetpcMAC("");
}

UdpMessenger::~UdpMessenger()
{
    FCore->Owner = nullptr;
    FCore->Closing = true;
    if (FServerThread)
        FServerThread->Stop();
}

bool UdpMessenger::UTF8() const { return FCore->UTF8; }
void UdpMessenger::SetUTF8(bool v) { FCore->UTF8 = v; }
bool UdpMessenger::GetDataAsHex() const { return FCore->GetDataAsHex; }
void UdpMessenger::SetGetDataAsHex(bool v) { FCore->GetDataAsHex = v; }
bool UdpMessenger::UDPBroadcast() const { return FCore->UDPBroadcast; }
void UdpMessenger::SetUDPBroadcast(bool v) { FCore->UDPBroadcast = v; }
std::string UdpMessenger::UDPLineEndTx() const { return FCore->UDPLineEndTx(); }
void UdpMessenger::SetUDPLineEndTx(std::string v) { FCore->SetUDPLineEndTx(std::move(v)); }
std::string UdpMessenger::UDPLineEndRx() const { return FCore->UDPLineEndRx(); }
void UdpMessenger::SetUDPLineEndRx(std::string v) { FCore->SetUDPLineEndRx(std::move(v)); }
int UdpMessenger::UDPRxTimeout() const { return FCore->UDPRxTimeout; }
void UdpMessenger::SetUDPRxTimeout(int ms) { FCore->UDPRxTimeout = ms; }
void UdpMessenger::SetAnswerWaitMs(int ms) { FCore->AnswerWaitMs = ms; }
bool UdpMessenger::ThreadsRunning() const { return FCore->ThreadsRunning > 0; }

std::string UdpMessenger::ConvertWin1250toUTF8(const std::string& value) { return ::ConvertWin1250toUTF8(value); }
std::string UdpMessenger::ConvertUTF8toWin1250(const std::string& value) { return ::ConvertUTF8toWin1250(value); }

void UdpMessenger::UDPClientSendTo(const std::string& sIP, const std::string& sPort, const std::string& AData)
{
    UdpSendThread::Start(FCore, sIP, sPort, AData);
}

void UdpMessenger::UDPServerSendTo(const std::string& ip, const std::string& port, const std::string& data)
{
    if (FServerThread)
        FServerThread->UdpSrvSendTo(ip, port, UTF8() ? ::ConvertWin1250toUTF8(data) : data);
}

void UdpMessenger::SetUDPActive(bool v)
{
    if (v == FUDPActive)
        return;
    if (!v) {
        // The thread ends within its polls; OnUDPStatus follows from its end.
        FUDPActive = false;
        if (FServerThread)
            FServerThread->Stop();
        return;
    }
    if (FServerThread) // still ending after a stop
        return;
    FUDPActive = true;
    FServerThread = UdpServerThread::Start(FCore, FUDPLocalIP, FUDPRxPort);
}

void UdpMessenger::ServerStatus(bool active, int error, const std::string& errorDesc)
{
    FUDPActive = active;
    FUDPError = error;
    FUDPErrorDesc = errorDesc;
    DoUDPStatus();
}

void UdpMessenger::ServerThreadTerminated(const UdpServerThread* thread, int error, const std::string& errorDesc)
{
    if (FServerThread.get() == thread)
        FServerThread.reset();
    ServerStatus(false, error, errorDesc);
}

void UdpMessenger::DoUDPStatus()
{
    if (OnUDPStatus)
        OnUDPStatus(this, FUDPActive, FUDPError, FUDPErrorDesc);
}

void UdpMessenger::DoGetPacketUDP(UdpPacket& packet)
{
    if (!OnGetPacketUDP)
        return;
    try {
        OnGetPacketUDP(this, packet.Data, packet.DataHEX, packet.PeerIP, packet.PeerPort, packet.UdpResponse);
    } catch (const std::exception& e) {
        // A failing handler must not take the thread down with it; its answer is dropped.
        packet.UdpResponse.clear();
        ServerStatus(FUDPActive, ExceptionError, std::string("OnGetPacketUDP error: ") + e.what());
    }
}
