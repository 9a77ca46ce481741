/*
 * Component front end. Its settings live in a UdpsCore that it shares with the send and server
 * threads, so those threads can outlive the component. The destructor clears Owner and sets
 * Closing on that core. SetUDPActive starts and stops the server thread. The thread's end comes
 * back through ServerThreadTerminated, which releases the thread and reports status through
 * OnUDPStatus. Received packets reach OnGetPacketUDP through DoGetPacketUDP.
 */
#include "QsUDPS.h"

#include "CodePage.h"
#include "UdpSendThread.h"
#include "UdpServerThread.h"
#include "UdpsCore.h"

TQsUDPS::TQsUDPS(MainThread& mainThread, std::shared_ptr<AdapterSource> adapters)
    : FCore(std::make_shared<UdpsCore>(mainThread)),
      FAdapters(adapters ? std::move(adapters) : std::shared_ptr<AdapterSource>(MakeSystemAdapterSource()))
{
    FCore->Owner = this;
    pcIPs();
    RefreshPcIP();
    SetpcName("");
    SetpcMAC("");
}

TQsUDPS::~TQsUDPS()
{
    FCore->Owner = nullptr;
    FCore->Closing = true;
    if (FServerThread)
        FServerThread->Stop();
}

bool TQsUDPS::UTF8() const { return FCore->UTF8; }
void TQsUDPS::SetUTF8(bool v) { FCore->UTF8 = v; }
bool TQsUDPS::GetDataAsHex() const { return FCore->GetDataAsHex; }
void TQsUDPS::SetGetDataAsHex(bool v) { FCore->GetDataAsHex = v; }
bool TQsUDPS::UDPBroadcast() const { return FCore->UDPBroadcast; }
void TQsUDPS::SetUDPBroadcast(bool v) { FCore->UDPBroadcast = v; }
std::string TQsUDPS::UDPLineEndTx() const { return FCore->UDPLineEndTx(); }
void TQsUDPS::SetUDPLineEndTx(std::string v) { FCore->SetUDPLineEndTx(std::move(v)); }
std::string TQsUDPS::UDPLineEndRx() const { return FCore->UDPLineEndRx(); }
void TQsUDPS::SetUDPLineEndRx(std::string v) { FCore->SetUDPLineEndRx(std::move(v)); }
int TQsUDPS::UDPRxTimeout() const { return FCore->UDPRxTimeout; }
void TQsUDPS::SetUDPRxTimeout(int ms) { FCore->UDPRxTimeout = ms; }
void TQsUDPS::SetAnswerWaitMs(int ms) { FCore->AnswerWaitMs = ms; }
bool TQsUDPS::ThreadsRunning() const { return FCore->ThreadsRunning > 0; }

std::string TQsUDPS::ConvertWin1250toUTF8(const std::string& value) { return ::ConvertWin1250toUTF8(value); }
std::string TQsUDPS::ConvertUTF8toWin1250(const std::string& value) { return ::ConvertUTF8toWin1250(value); }

void TQsUDPS::UDPClientSendTo(const std::string& sIP, const std::string& sPort, const std::string& AData)
{
    UdpSendThread::Start(FCore, sIP, sPort, AData);
}

void TQsUDPS::UDPServerSendTo(const std::string& ip, const std::string& port, const std::string& data)
{
    // Without a server thread the data is dropped and nothing is reported. With UTF8 set, the data
    // is converted from Windows-1250 to UTF-8 before it is sent.
    if (FServerThread)
        FServerThread->UdpSrvSendTo(ip, port, UTF8() ? ::ConvertWin1250toUTF8(data) : data);
}

void TQsUDPS::SetUDPActive(bool v)
{
    // Setting the current value again does nothing.
    if (v == FUDPActive)
        return;
    if (!v) {
        // The thread ends within its polls; OnUDPStatus follows from its end.
        FUDPActive = false;
        if (FServerThread)
            FServerThread->Stop();
        return;
    }
    // A start asked for while the old thread is still ending is ignored and FUDPActive stays
    // false; a call made after ServerThreadTerminated starts a new thread.
    if (FServerThread) // still ending after a stop
        return;
    FUDPActive = true;
    FServerThread = UdpServerThread::Start(FCore, FUDPLocalIP, FUDPRxPort);
}

void TQsUDPS::ServerStatus(bool active, int error, const std::string& errorDesc)
{
    FUDPActive = active;
    FUDPError = error;
    FUDPErrorDesc = errorDesc;
    DoUDPStatus();
}

void TQsUDPS::ServerThreadTerminated(const UdpServerThread* thread, int error, const std::string& errorDesc)
{
    // The pointer check stops the late end of an older thread from releasing a newer one; the
    // status is reported in either case.
    if (FServerThread.get() == thread)
        FServerThread.reset();
    ServerStatus(false, error, errorDesc);
}

void TQsUDPS::DoUDPStatus()
{
    if (OnUDPStatus)
        OnUDPStatus(this, FUDPActive, FUDPError, FUDPErrorDesc);
}

void TQsUDPS::DoGetPacketUDP(TUdpPacket& packet)
{
    if (!OnGetPacketUDP)
        return;
    // Only std::exception is caught here; anything else the handler throws passes on to the
    // caller.
    try {
        OnGetPacketUDP(this, packet.Data, packet.DataHEX, packet.PeerIP, packet.PeerPort, packet.UdpResponse);
    } catch (const std::exception& e) {
        // A failing handler must not take the thread down with it; its answer is dropped.
        packet.UdpResponse.clear();
        ServerStatus(FUDPActive, ExceptionError, std::string("OnGetPacketUDP error: ") + e.what());
    }
}
