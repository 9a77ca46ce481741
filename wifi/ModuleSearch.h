#pragma once
#include "BootloadMailbox.h"
#include "WifiTiming.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class AdapterSource;
class UdpSocket;

// What a module search needs, copied when it starts.
struct SearchRequest {
    std::string localIp;          // bind address; blank means any
    std::vector<std::string> broadcastAddresses; // where the access word goes, each once
    std::string accessWord;
    std::string customerId;
    WifiTiming timing;
};

// Where a search sends the access word: the broadcast address and, unless that is the
// limited broadcast, also the own broadcast address of the network holding localIp. A
// socket bound to a local address sends the limited broadcast out of that address's
// network already: adding the network's own address would reach every module twice.
std::vector<std::string> searchAddresses(AdapterSource& adapters, const std::string& broadcast,
                                         const std::string& localIp);

// The bridge controller's search worker: broadcasts the access word, collects the
// replies until the network is quiet, checks every replying module in parallel and
// reports the sorted list. Runs on a thread of its own and frees itself.
class ModuleSearchThread {
public:
    // canClose is cleared now and set again as the worker's last step.
    static void start(std::shared_ptr<BootloadMailbox> parent, std::shared_ptr<std::atomic<bool>> canClose,
                      SearchRequest request);

private:
    ModuleSearchThread(std::shared_ptr<BootloadMailbox> parent, SearchRequest request);
    void work();
    void searchModules(UdpSocket& socket);
    void post(BootloadMessage message);
    // A status, then the search's end.
    void fail(BridgeStatus status, SearchEnd::Kind end);

    std::shared_ptr<BootloadMailbox> FParent;
    SearchRequest FRequest;
    std::vector<std::string> FModsList;
};

// Sorts module list lines as the user's locale orders text, ignoring case.
void sortModuleLines(std::vector<std::string>& lines);
