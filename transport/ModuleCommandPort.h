#pragma once
#include "LinkResult.h"
#include "UdpSocket.h"

#include <string>

// A bridge module's command port: reset, BOOT0 and display commands go out here, and
// the module answers none of them. The one way these commands leave the program.
class ModuleCommandPort {
public:
    // To every module of a network when mayBroadcast and remoteIp is its broadcast address.
    LinkResult open(const std::string& remoteIp, bool mayBroadcast = false);
    // A send the system refused is the one failure there is to see.
    LinkResult send(const std::string& text);
    void close() { FSocket.closeSocket(); }

private:
    UdpSocket FSocket;
};

// Opens a command port to remoteIp for one command and closes it.
LinkResult sendModuleCommand(const std::string& remoteIp, const std::string& text, bool mayBroadcast = false);
