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
// sends the datagrams queued by udpSrvSendTo. It keeps itself alive until it has ended.
class UdpServerThread : public std::enable_shared_from_this<UdpServerThread> {
public:
    static std::shared_ptr<UdpServerThread> start(std::shared_ptr<UdpMessengerCore> core, std::string localIp,
                                             std::string localPort);
    UdpServerThread(const UdpServerThread&) = delete;
    UdpServerThread& operator=(const UdpServerThread&) = delete;

    // The thread notices within its 10 ms polls and ends.
    void stop() { FStop = true; }
    void udpSrvSendTo(const std::string& ip, const std::string& port, const std::string& data);

private:
    UdpServerThread(std::string localIp, std::string localPort);
    void execute(const std::shared_ptr<UdpMessengerCore>& core);
    bool open();
    void serve(UdpMessengerCore& core);
    void receive(UdpMessengerCore& core, UdpTextReader& reader);
    void deliver(UdpMessengerCore& core, const std::string& bytes);
    void sendQueued(UdpMessengerCore& core);
    void reportStarted(UdpMessengerCore& core);
    void finish(const std::shared_ptr<UdpMessengerCore>& core, int error, const std::string& errorDesc);

    UdpSocket FUDPSrvSock;
    std::string FUDPLocalHostIP;
    std::string FUDPLocalPort;
    std::atomic<bool> FStop{false};
    std::mutex FSendListMutex; // guards the send queue
    std::deque<QueuedDatagram> FUDPSendList;
};
