#pragma once
#include <string>

// One received message on its way from a UDP thread to the main thread. response
// carries the handler's answer back to the thread.
struct UdpPacket {
    std::string data;
    std::string dataHex;
    std::string peerIp;
    std::string peerPort;
    std::string response;
};

// One datagram waiting in the server's send queue.
struct QueuedDatagram {
    std::string ip;
    std::string data;
    std::string port;
};
