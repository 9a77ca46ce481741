#pragma once
#include "MainThread.h"
#include "UdpPacket.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class UdpMessenger;
class UdpSocket;

// What the component shares with its send and server threads. The threads keep it alive,
// read the settings while they run (a change counts from their next read) and reach the
// component only through mainThread. owner is touched only on the main thread and is null once
// the component is gone, so a late event is dropped there.
class UdpMessengerCore {
public:
    explicit UdpMessengerCore(MainThread& main) : mainThread(main) {}

    MainThread& mainThread;
    UdpMessenger* owner = nullptr;
    std::atomic<bool> closing{false};  // the component is gone: send threads end early
    int threadsRunning = 0;            // main thread only
    std::atomic<bool> utf8{false};
    std::atomic<bool> getDataAsHex{false};
    std::atomic<bool> udpBroadcast{false};
    std::atomic<int> udpRxTimeout{100};
    std::atomic<int> answerWaitMs{1000}; // how long a send thread waits for a (further) answer

    std::string udpLineEndTx() const;
    std::string udpLineEndRx() const;
    void setUdpLineEndTx(std::string v);
    void setUdpLineEndRx(std::string v);

    // Raises onGetPacketUdp on the main thread and waits for it; returns the handler's answer.
    std::string handOver(UdpPacket packet);
    // Hands bytes just received on socket (whose peer is their sender) over with the
    // code-page rule, and sends the handler's answer, if any, back to the sender ending in
    // the line end that lineEndSetting names. withHex adds the bytes as hex text.
    void answerMessage(UdpSocket& socket, const std::string& bytes, bool withHex, const std::string& lineEndSetting);

private:
    mutable std::mutex FMutex;
    std::string FUDPLineEndTx;
    std::string FUDPLineEndRx;
};

// The component's own count of its threads, for its state: from a thread's start on the
// main thread until its end has reached the main thread (its last use of mainThread). The
// threads' lifetime is SelfFreeingThread's, as every worker's.
class RunningThread {
public:
    explicit RunningThread(std::shared_ptr<UdpMessengerCore> core) : FCore(std::move(core)) { ++FCore->threadsRunning; }
    ~RunningThread()
    {
        FCore->mainThread.post([core = FCore] { --core->threadsRunning; });
    }
    RunningThread(const RunningThread&) = delete;
    RunningThread& operator=(const RunningThread&) = delete;
    UdpMessengerCore& core() const { return *FCore; }
    const std::shared_ptr<UdpMessengerCore>& shared() const { return FCore; }

private:
    std::shared_ptr<UdpMessengerCore> FCore;
};
