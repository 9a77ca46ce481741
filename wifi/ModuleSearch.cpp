#include "ModuleSearch.h"

#include "Ipv4Text.h"
#include "LocalAddresses.h"
#include "ModuleCommandTexts.h"
#include "ModuleLinkCheck.h"
#include "SearchTable.h"
#include "SelfFreeingThread.h"
#include "SplitText.h"
#include "TrimText.h"
#include "UdpSocket.h"
#include "VisibleText.h"

#include <algorithm>
#include <locale>
#include <stdexcept>
#include <thread>

namespace {

std::string lowered(const std::string& text)
{
    std::string out = text;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::locale userLocale()
{
    try {
        return std::locale("");
    } catch (const std::runtime_error&) {
        return std::locale::classic(); // the environment names a locale the system lacks
    }
}

} // namespace

void sortModuleLines(std::vector<std::string>& lines)
{
    const std::locale locale = userLocale();
    const auto& collate = std::use_facet<std::collate<char>>(locale);
    std::stable_sort(lines.begin(), lines.end(), [&](const std::string& a, const std::string& b) {
        const std::string la = lowered(a);
        const std::string lb = lowered(b);
        return collate.compare(la.data(), la.data() + la.size(), lb.data(), lb.data() + lb.size()) < 0;
    });
}

ModuleSearchThread::ModuleSearchThread(std::shared_ptr<BootloadMailbox> parent, SearchRequest request)
    : FParent(std::move(parent)), FRequest(std::move(request))
{
}

void ModuleSearchThread::start(std::shared_ptr<BootloadMailbox> parent, std::shared_ptr<std::atomic<bool>> canClose,
                          SearchRequest request)
{
    *canClose = false;
    auto worker = std::shared_ptr<ModuleSearchThread>(new ModuleSearchThread(std::move(parent), std::move(request)));
    try {
        SelfFreeingThread::start([worker, canClose] {
            worker->work();
            *canClose = true;
            worker->post({.kind = BootloadMessage::Kind::WorkerEnded});
        });
    } catch (...) {
        *canClose = true;
        throw;
    }
}

std::vector<std::string> searchAddresses(AdapterSource& adapters, const std::string& broadcast,
                                         const std::string& localIp)
{
    std::vector<std::string> addresses{broadcast};
    if (broadcast == "255.255.255.255" || localIp.empty())
        return addresses;
    const std::string directed = directedBroadcast(adapters, localIp);
    if (!directed.empty() && directed != broadcast)
        addresses.push_back(directed);
    return addresses;
}

void ModuleSearchThread::post(BootloadMessage message) { FParent->post(std::move(message)); }

void ModuleSearchThread::fail(BridgeStatus status, SearchEnd::Kind end)
{
    post({.kind = BootloadMessage::Kind::Status, .status = std::move(status)});
    post({.kind = BootloadMessage::Kind::SearchEnded, .end = {end, 0}});
}

void ModuleSearchThread::work()
{
    UdpSocket socket;
    try {
        socket.createSocket();
        const bool anyAddress = FRequest.localIp.find_first_not_of(' ') == std::string::npos;
        socket.bind(anyAddress ? "0.0.0.0" : FRequest.localIp, "0");
        if (socket.lastResult().ok()) {
            socket.setTimeout(20000);
            socket.setMulticastTtl(64);
            socket.enableBroadcast(true);
        }
        if (const LinkResult& result = socket.lastResult(); !result.ok()) {
            // The status shows the system's own number where it gave one.
            fail({BridgeStatus::Kind::SocketFailed, "WiFi error # " + result.text, result.systemCode},
                 SearchEnd::Kind::Failed);
            return;
        }
    } catch (const std::exception& e) {
        fail({BridgeStatus::Kind::ThreadFailed, std::string("UDP Thread exception error: ") + e.what()},
             SearchEnd::Kind::Failed);
        return;
    }
    try {
        searchModules(socket);
    } catch (const std::exception& e) {
        // Reported as a search that found nothing, as it may have half run.
        fail({BridgeStatus::Kind::SearchFailed, std::string("GetWiFiModulesList Thread exception error: ") + e.what()},
             SearchEnd::Kind::NoneFound);
    }
}

void ModuleSearchThread::searchModules(UdpSocket& socket)
{
    const WifiTiming& timing = FRequest.timing;
    for (const auto& address : FRequest.broadcastAddresses) {
        socket.connect(address, ModuleCommandTexts::CommandPort);
        socket.sendString(FRequest.accessWord);
    }

    std::vector<std::string> addresses;
    std::vector<std::string> passedOver; // hosts whose reply named another: one log line each
    // A module that keeps sending must not hold the search open.
    const auto listenEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(timing.searchListenLimitMs);
    for (int quiet = 0; std::chrono::steady_clock::now() < listenEnd;) {
        if (!socket.canRead(timing.listenMs)) {
            if (++quiet > timing.quietWaits)
                break;
            continue;
        }
        quiet = 0;
        const std::string reply = socket.recvPacket(timing.searchReceiveMs);
        if (!socket.lastResult().ok())
            continue;
        const std::string sender = socket.getRemoteSinIp();
        std::vector<std::string> fields;
        splitText(reply, ",", fields);
        // A reply that ends in a line break must not split the list a line further on.
        const std::string address = trimText(fields[0]);
        // Anything but a module's answer (address, MAC, name) is passed over; so is a
        // module's second answer.
        const auto named = parseIpv4(address);
        if (fields.size() < 3 || !named || std::find(addresses.begin(), addresses.end(), sender) != addresses.end())
            continue;
        // A module is checked and listed where its reply came from: any host that hears
        // the broadcast could otherwise send the access word wherever it names.
        if (*named != parseIpv4(sender)) {
            if (std::find(passedOver.begin(), passedOver.end(), sender) == passedOver.end()) {
                passedOver.push_back(sender);
                post({.kind = BootloadMessage::Kind::Debug,
                      .text = "Module search: the reply from " + sender + " names " + visibleText(address) +
                              "; passed over"});
            }
            continue;
        }
        FModsList.push_back(sender + "," + visibleText(trimText(fields[2])));
        addresses.push_back(sender);
    }

    auto table = std::make_shared<SearchTable>(addresses.size());
    for (size_t j = 0; j < addresses.size(); ++j)
        ModuleLinkCheck::startListCheck(table, j, addresses[j], FRequest.accessWord, FRequest.customerId, timing);

    // With no reply there is nothing to wait for, and such a search ends by time-out.
    bool complete = false;
    for (int poll = 0; poll < timing.checkPolls && !complete; ++poll) {
        complete = table->size() > 0;
        for (size_t j = 0; j < table->size() && complete; ++j)
            complete = table->entry(j).has_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(timing.checkPollPauseMs));
    }

    // The modules that passed their check; a check still running is dropped (it stops
    // at its next wait, and its late result goes into the table nobody reads), and hides
    // no module that passed.
    table->abandon();
    std::vector<std::string> lines;
    for (size_t k = 0; k < FModsList.size(); ++k) {
        const std::optional<std::string> info = table->entry(k);
        if (!info || lowered(*info) == "error")
            continue; // the module failed its check, or did not finish it
        std::string line = FModsList[k];
        line.insert(line.find(',') + 1, visibleText(*info));
        lines.push_back(line);
    }
    if (!complete && lines.empty()) {
        fail({BridgeStatus::Kind::TimedOut, "Get WiFi modules list - Timeout"}, SearchEnd::Kind::NoneFound);
        return;
    }
    sortModuleLines(lines);
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    const auto count = static_cast<int>(lines.size());
    post({.kind = BootloadMessage::Kind::ModuleList, .text = text, .count = count});
    post({.kind = BootloadMessage::Kind::SearchEnded,
          .end = {count > 0 ? SearchEnd::Kind::Listed : SearchEnd::Kind::NoneFound, count}});
}
