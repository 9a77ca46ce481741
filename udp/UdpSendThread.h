#pragma once
#include "UdpMessengerCore.h"
#include "UdpSocket.h"

#include <memory>
#include <string>

// Prepares a send socket: any local address and port, 20 s time-outs, multicast TTL 64,
// broadcast allowed exactly when the address text contains "255", destination ip:port.
// Stops at the first failure; true when every step worked.
bool openSendSocket(UdpSocket& socket, const std::string& ip, const std::string& port);

// One datagram to a module on a thread of its own: sends it, then hands every answer that
// arrives within 1000 ms of the last to the main thread. It keeps itself alive until it ends.
class UdpSendThread {
public:
    static void start(std::shared_ptr<UdpMessengerCore> core, std::string ip, std::string port, std::string data);

private:
    UdpSendThread(std::string ip, std::string port, std::string data);
    void execute(UdpMessengerCore& core);
    std::string readAnswer(UdpMessengerCore& core, class UdpTextReader& reader);

    std::string FRemoteIP;
    std::string FRemotePort;
    std::string FData;
};
