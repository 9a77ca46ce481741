#pragma once
#include "BootloadMailbox.h"
#include "SearchTable.h"
#include "WifiTiming.h"

#include <functional>
#include <memory>
#include <string>

class UdpSocket;

// One link check with one bridge module on its command port: does it answer as a
// module, which kind is it, and what are its bridge's settings. Runs on a thread of
// its own and always reports exactly one result.
class ModuleLinkCheck {
public:
    // Connect mode: the result goes to the controller as messages marked with check.
    static void startConnectCheck(std::shared_ptr<BootloadMailbox> parent, uint32_t check, std::string remoteIp,
                                  std::string accessWord, std::string customerId, WifiTiming timing);
    // List mode: the result goes into entry idx of the search's table.
    static void startListCheck(std::shared_ptr<SearchTable> table, size_t idx, std::string remoteIp,
                               std::string accessWord, std::string customerId, WifiTiming timing);

    // The info text of the module at FRemoteIP ("error" when the check failed).
    struct Outcome {
        std::string info;
    };

private:
    ModuleLinkCheck(std::string remoteIp, std::string accessWord, std::string customerId, WifiTiming timing,
                    std::function<bool()> abandoned = [] { return false; });
    // kindKnown is called as soon as the kind of module is known.
    Outcome checkModule(const std::function<void(bool esp)>& kindKnown);
    bool exchange(UdpSocket& socket, const std::string& command, std::string& reply);
    // Whether a reply arrived within the reply wait; false at once when the check was abandoned.
    bool waitForReply(UdpSocket& socket);

    std::string FRemoteIP;
    std::string FRemotePort;
    std::string FWifiPassword;
    std::string FCustomerId;
    WifiTiming FTiming;
    std::function<bool()> FAbandoned; // nobody wants the result any more
};

// Whether an AT-command module's answer to the access word names the module at address
// (its first field, whole: 10.0.0.12 is no answer for 10.0.0.1).
bool replyNamesModule(const std::string& reply, const std::string& address);
