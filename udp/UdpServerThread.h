#pragma once
#include "UdpMessengerCore.h"
#include "UdpPacket.h"
#include "UdpSocket.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

class UdpTextReader;

// The server thread of UdpMessenger: receives datagrams on a local address and port, hands
// each message to the main thread, answers it when the handler gives an answer, and
// sends the datagrams queued by UdpSrvSendTo. It keeps itself alive until it has ended.
class UdpServerThread : public std::enable_shared_from_this<UdpServerThread> {
public:
    static std::shared_ptr<UdpServerThread> Start(std::shared_ptr<UdpMessengerCore> core, std::string localIP,
                                             std::string localPort);
    UdpServerThread(const UdpServerThread&) = delete;
    UdpServerThread& operator=(const UdpServerThread&) = delete;

    // The thread notices within its 10 ms polls and ends.
    void Stop() { F_STOP = true; }
    void UdpSrvSendTo(const std::string& ip, const std::string& port, const std::string& data);

private:
    UdpServerThread(std::string localIP, std::string localPort);
    void Execute(const std::shared_ptr<UdpMessengerCore>& core);
    bool Open();
    void Serve(UdpMessengerCore& core);
    void Receive(UdpMessengerCore& core, UdpTextReader& reader);
    void Deliver(UdpMessengerCore& core, const std::string& bytes);
    void SendQueued(UdpMessengerCore& core);
    void ReportStarted(UdpMessengerCore& core);
    void Finish(const std::shared_ptr<UdpMessengerCore>& core, int error, const std::string& errorDesc);

    UdpSocket FUDPSrvSock;
    std::string FUDPLocalHostIP;
    std::string FUDPLocalPort;
    std::atomic<bool> F_STOP{false};
    std::mutex csCriticalSection; // guards the send queue
    std::deque<QueuedDatagram> FUDPSendList;
};
