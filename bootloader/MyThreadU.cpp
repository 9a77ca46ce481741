#include "MyThreadU.h"

#include "BootFrames.h"
#include "SerialPort.h"

#include <charconv>
#include <chrono>
#include <exception>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int fallbackBaudRate = 9600;

int baudRateFromText(const std::string& text)
{
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return fallbackBaudRate;
    return value;
}

// Bootloader traffic is timing-sensitive: run above normal priority where the
// system allows it (it does not for ordinary users, which is harmless).
void raiseWorkerPriority() { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), -5); }

} // namespace

std::shared_ptr<TMyThread> TMyThread::Create(MainThread& mainThread)
{
    return std::shared_ptr<TMyThread>(new TMyThread(mainThread));
}

TMyThread::TMyThread(MainThread& mainThread)
    : FMain(mainThread), FSerialFactory([] { return std::make_unique<SerialPort>(); })
{
}

TMyThread::~TMyThread()
{
    if (!FThread.joinable())
        return;
    if (FThread.get_id() == std::this_thread::get_id())
        FThread.detach();
    else
        FThread.join();
}

void TMyThread::SetThreadStop(bool v)
{
    if (v)
        FStop.set();
    else
        FStop.clear();
}

void TMyThread::Start()
{
    FThread = std::thread([self = shared_from_this()] { self->Execute(); });
}

void TMyThread::Execute()
{
    raiseWorkerPriority();
    RunCommand();
    // The main thread joins the worker before the termination notification, so the
    // instance is never freed while its thread still runs.
    FMain.post([self = shared_from_this()] {
        if (self->FThread.joinable())
            self->FThread.join();
        if (self->OnTerminate)
            self->OnTerminate(self.get());
    });
}

void TMyThread::RunCommand()
{
    try {
        FStop.clear();
        // The file is read and accepted before the target is touched.
        if (FCurrentCMD == bcWriteMemory && !LoadImage()) {
            FTimeout = true;
        } else {
            Raise(OnConnecting);
            RunOnLink();
        }
    } catch (const std::exception& e) {
        // A failed run must never look like a clean one.
        FTimeout = true;
        FLastErrorDesc = e.what();
    } catch (...) {
        FTimeout = true;
        FLastErrorDesc = "Unexpected error in the command run";
    }
    try {
        Raise(OnDisconnected, FCurrentCMD, FLastErrorDesc, FTimeout);
    } catch (...) {
        // The owner's handler failed; the link must still be closed.
    }
    CloseLink();
}

void TMyThread::RunOnLink()
{
    if (!OpenLink())
        return;
    switch (FCurrentCMD) {
    case bcHardReset:
        FTimeout = false;
        ModuleReset();
        break;
    case bcBoot0High:
        FTimeout = false;
        ModuleBoot0High();
        break;
    case bcBoot0Low:
        FTimeout = false;
        ModuleBoot0Low();
        break;
    default:
        Raise(OnComPortStatus, FComPort, FCurrentCMD, FLastError, FLastErrorDesc);
        ModuleBoot0High();
        ModuleReset();
        if (Synchronise()) {
            Dispatch();
            ModuleBoot0Low();
            ModuleReset();
        }
        break;
    }
}

bool TMyThread::OpenLink()
{
    if (FisUart)
        OpenSerial();
    else
        OpenWifi();
    if (FLastError == 0)
        return true;
    FTimeout = true;
    Raise(OnComPortStatus, FComPort, FCurrentCMD, FLastError, FLastErrorDesc);
    return false;
}

void TMyThread::OpenSerial()
{
    FSER = FSerialFactory();
    FSER->SetDeadlockTimeout(5000);
    const int baud = baudRateFromText(FBaudRate);
    for (int attempt = 1; attempt <= FTiming.serialOpenAttempts; ++attempt) {
        if (attempt > 1)
            Delay(FTiming.serialRetryMs);
        FSER->Connect(FComPort);
        FSER->Config(baud, 8, 'E', 0, false, false);
        if (FSER->LastError() == 0)
            break;
    }
    FLastError = FSER->LastError();
    FLastErrorDesc = FSER->LastErrorDesc();
}

void TMyThread::OpenWifi()
{
    // Each step is checked on its own: a later step that succeeds must not hide
    // an earlier failure (a data port already in use, an address that is not one).
    auto failed = [this](const UdpSocket& socket) {
        FLastError = socket.LastError();
        FLastErrorDesc = socket.LastErrorDesc();
        return FLastError != 0;
    };
    FUDP1 = std::make_unique<UdpSocket>();
    FUDP1->CreateSocket();
    if (failed(*FUDP1))
        return;
    FUDP1->SetTimeout(20000);
    FUDP1->SetMulticastTTL(64);
    FUDP1->Connect(FRemoteIP, "48899");
    if (failed(*FUDP1))
        return;
    FUDP = std::make_unique<UdpSocket>();
    FUDP->CreateSocket();
    if (failed(*FUDP))
        return;
    FUDP->Bind(FUDPLocalHostIP, "8888");
    if (failed(*FUDP))
        return;
    FUDP->SetTimeout(20000);
    FUDP->SetMulticastTTL(64);
    FUDP->EnableBroadcast(false);
    if (failed(*FUDP))
        return;
    FUDP->Connect(FRemoteIP, FRemotePort);
    if (failed(*FUDP))
        return;
    // Only the module answers for the target: another sender's bytes are not its replies.
    FUDP->AcceptOnlyFrom(FRemoteIP);
    failed(*FUDP);
}

bool TMyThread::Synchronise()
{
    const std::string sync(1, static_cast<char>(BootByte::Sync));
    for (int attempt = 1; attempt <= FTiming.syncAttempts; ++attempt) {
        DataLink().SendString(sync);
        const std::string reply = Receive(FTiming.syncReceiveMs);
        if (!reply.empty() && FLastError == 0 &&
            (static_cast<unsigned char>(reply[0]) == BootByte::Ack ||
             static_cast<unsigned char>(reply[0]) == BootByte::Nack)) {
            Raise(OnConnected);
            FBlockEventOnStart = true;
            CmdGet();
            CmdGetId();
            FBlockEventOnStart = false;
            return true;
        }
        if (FStop.isSet())
            return false;
        Delay(FTiming.syncPauseMs);
    }
    FTimeout = true;
    Raise(OnConnectTimeout, FCurrentCMD, FLastErrorDesc, FTimeout);
    return false;
}

void TMyThread::Dispatch()
{
    switch (FCurrentCMD) {
    case bcGet: CmdGet(); break;
    case bcGetVersion: CmdGetVersion(); break;
    case bcGetId: CmdGetId(); break;
    case bcReadMemory: CmdReadBack(); break;
    case bcGo: CmdGo(); break;
    case bcWriteMemory: CmdUpload(); break;
    case bcExtendedErase: CmdErase(); break;
    default: Delay(FTiming.idlePauseMs); break;
    }
}

void TMyThread::CloseLink()
{
    if (FSER) {
        FSER->CloseSocket();
        FSER.reset();
    }
    if (FUDP) {
        FUDP->CloseSocket();
        FUDP.reset();
    }
    if (FUDP1) {
        FUDP1->CloseSocket();
        FUDP1.reset();
    }
}

Link& TMyThread::DataLink()
{
    if (FisUart)
        return *FSER;
    return *FUDP;
}

void TMyThread::SendCmd(unsigned char code) { DataLink().SendString(BootFrames::command(code)); }

std::string TMyThread::Receive(int ms)
{
    std::string reply = DataLink().RecvPacket(ms);
    FLastError = DataLink().LastError();
    // A link that failed (a port unplugged, a network gone) says so; a time-out is the log's to report.
    if (FLastError != 0 && FLastError != LinkError::SerialTimeout && FLastError != LinkError::UdpTimeout)
        FLastErrorDesc = DataLink().LastErrorDesc();
    return reply;
}

void TMyThread::ModuleCommand(const char* text)
{
    // A serial link has no module: nothing to send and nothing to wait for.
    if (FisUart)
        return;
    FUDP1->Connect(FRemoteIP, "48899");
    FUDP1->SendString(text);
    // The module never answers these: a send the system refused is the one failure to see.
    if (FUDP1->LastError() != 0) {
        FTimeout = true;
        FLastErrorDesc = FUDP1->LastErrorDesc();
    }
    Delay(FTiming.lineCommandPauseMs);
}
