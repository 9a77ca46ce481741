#pragma once
#include <string>

// One received message on its way from a UDP thread to the main thread. UdpResponse
// carries the handler's answer back to the thread.
struct UdpPacket {
    std::string Data;
    std::string DataHEX;
    std::string PeerIP;
    std::string PeerPort;
    std::string UdpResponse;
};

// One datagram waiting in the server's send queue.
struct QueuedDatagram {
    std::string ip;
    std::string data;
    std::string port;
};
