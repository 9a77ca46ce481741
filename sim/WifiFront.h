#pragma once
#include "DatagramSocket.h"
#include "ModuleCommands.h"
#include "Options.h"
#include "SignalWatch.h"
#include "Wire.h"

#include <deque>
#include <optional>

// One Wi-Fi-to-UART bridge module with the target on its UART. Each datagram
// on the data port goes to the target, and all the target answers to it goes
// back to the sender as one datagram. Port 48899 takes text commands, on this
// module's own address and, shared with other modules, on the wildcard
// address where searches sent to the broadcast address arrive.
class WifiFront {
public:
    WifiFront(const ModuleOptions& options, unsigned baud, Wire& wire);

    // Prints "MODULE <ip> <port> <kind>" and serves until SIGINT or SIGTERM.
    void run(SignalWatch& signals);

private:
    enum Port { Data, CommandUnicast, CommandBroadcast, PortCount };
    struct Reply {
        Wire::Clock::time_point due;
        sockaddr_in to;
        std::string payload;
    };

    void receiveInOrder();
    void handle(const Datagram& d, Port port);
    void handleCommand(const Datagram& d, Port port);
    void sendDue();
    void queueReply(Reply reply);

    ModuleOptions FOptions;
    Wire& FWire;
    ModuleCommands FCommands;
    std::optional<DatagramSocket> FSockets[PortCount];
    std::optional<Datagram> FWaiting[PortCount];
    std::deque<Reply> FReplies;
    std::deque<Reply> FCommandReplies; // spaced copies of a command port reply
    bool FBoot0 = false;
    unsigned FRepliesSent = 0;
};
