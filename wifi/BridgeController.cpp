#include "BridgeController.h"

#include "ModuleLinkCheck.h"
#include "ModuleSearch.h"
#include "SplitText.h"
#include "TrimText.h"

namespace {
bool isBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }
}

BridgeController::BridgeController(MainThread& mainThread, CloseGuardWindow* owner, std::unique_ptr<AdapterSource> adapters)
    : FMain(mainThread), FMasterForm(owner), FAdapters(std::move(adapters)),
      FMailbox(std::make_shared<BootloadMailbox>(mainThread, [this](const BootloadMessage& m) { handleMessage(m); }))
{
}

BridgeController::~BridgeController()
{
    // Workers may still be running; what they post from now on reaches nobody.
    FMailbox->detach();
}

void BridgeController::setRemoteIp(const std::string& v)
{
    // The address of a module in use does not change under it.
    if (!FWiFiActive || v == FRemoteIP)
        FRemoteIP = v;
}

void BridgeController::setRemotePort(const std::string& v)
{
    if (!FWiFiActive || v == FRemotePort)
        FRemotePort = v;
}

void BridgeController::setWifiActive(bool v)
{
    if (!v) {
        // A check still running speaks for nobody once the link is set down.
        const bool pending = FCheckPending;
        FCheckPending = false;
        ++FConnectCheck;
        if (!FWiFiActive && !pending)
            return;
        FWiFiActive = false;
        reportLink(false);
        return;
    }
    if (FWiFiActive)
        return;
    if (isBlank(FWifiPassword))
        FWifiPassword = FAccessWord;
    FCheckPending = true;
    try {
        ModuleLinkCheck::startConnectCheck(FMailbox, ++FConnectCheck, FRemoteIP, FWifiPassword, FCustomerId, FTiming);
    } catch (const std::exception& e) {
        // No check could be started: the link stays down and says so, after its "connecting".
        FMailbox->post({.kind = BootloadMessage::Kind::Status,
                        .status = {BridgeStatus::Kind::ThreadFailed, std::string("UDP Thread exception error: ") + e.what()},
                        .check = FConnectCheck});
        FMailbox->post({.kind = BootloadMessage::Kind::LinkState, .link = LinkCheckState::Down, .check = FConnectCheck});
    }
}

void BridgeController::getWifiModulesList()
{
    if (FWorkerRunning) {
        reportStatus(BridgeStatus::Kind::Busy, "Thread is Active, try again");
        return;
    }
    FWorkerRunning = true;
    FSearchEnd = {};
    SearchRequest request{FLocalIP, searchAddresses(*FAdapters, FBroadcastAddress, trimText(FLocalIP)), FAccessWord,
                          FCustomerId, FTiming};
    try {
        ModuleSearchThread::start(FMailbox, FCanClose, std::move(request));
    } catch (const std::exception& e) {
        // No thread could be started (a system limit): no search runs.
        FWorkerRunning = false;
        reportStatus(BridgeStatus::Kind::ThreadFailed, std::string("UDP Thread exception error: ") + e.what());
        // A search always ends with its end event, so that callers waiting for it stop.
        if (FObserver)
            FObserver->searchEnded({SearchEnd::Kind::Failed, 0});
    }
}

bool BridgeController::allowClose()
{
    if (*FCanClose)
        return true;
    if (FObserver)
        FObserver->closeWaitsForSearch();
    if (FMasterForm) {
        FMasterForm->setWindowEnabled(false);
        FMasterForm->setAlphaBlend(true, 230);
        FMasterForm->showWaitMessage("Wait for DuDuraradavo Thread end");
    }
    return false;
}

void BridgeController::handleMessage(const BootloadMessage& message)
{
    // A check overtaken by a newer one speaks of a module no longer chosen.
    if (message.check != 0 && message.check != FConnectCheck)
        return;
    switch (message.kind) {
    case BootloadMessage::Kind::Status:
        if (FObserver)
            FObserver->bridgeStatus(message.status);
        break;
    case BootloadMessage::Kind::ModuleList:
        fillWifiList(message.text, message.count);
        if (FObserver)
            FObserver->modulesFound(FWiFiList);
        break;
    case BootloadMessage::Kind::LinkState:
        if (message.link == LinkCheckState::Checking) {
            FWiFiActive = false;
            if (FObserver)
                FObserver->linkConnecting();
            break;
        }
        FCheckPending = false;
        FWiFiActive = message.link == LinkCheckState::Up;
        if (!FWiFiActive)
            reportStatus(BridgeStatus::Kind::TimedOut, "WIFI Connection problem");
        reportLink(FWiFiActive);
        break;
    case BootloadMessage::Kind::SearchEnded:
        FSearchEnd = message.end;
        break;
    case BootloadMessage::Kind::Debug:
        if (FObserver)
            FObserver->workerNote(message.text);
        break;
    case BootloadMessage::Kind::ModuleKind:
        FIsESP8266 = message.esp;
        break;
    case BootloadMessage::Kind::WorkerEnded:
        FWorkerRunning = false;
        if (FObserver)
            FObserver->searchEnded(FSearchEnd);
        if (FMasterForm)
            FMasterForm->setWindowEnabled(true);
        break;
    }
}

void BridgeController::fillWifiList(const std::string& text, int lines)
{
    std::vector<std::string> rows;
    splitText(text, "\r\n", rows);
    if (!rows.empty() && rows.back().empty())
        rows.pop_back(); // the final line break
    FWiFiList.clear();
    for (int i = 0; i < lines && i < static_cast<int>(rows.size()); ++i) {
        std::vector<std::string> f;
        splitText(rows[static_cast<size_t>(i)], ",", f);
        // A module whose settings text lacks its fields is left out, not half filled.
        if (f.size() < 7)
            continue;
        FWiFiList.push_back({f[0], f[1], f[2], f[3], f[4], f[6], f[5] == ModuleDefaults::EspMarker});
    }
}

void BridgeController::reportLink(bool up)
{
    if (!FObserver)
        return;
    FObserver->linkChanged(up);
    if (up)
        reportStatus(BridgeStatus::Kind::Connected, "WiFi Connected Success");
    else
        reportStatus(BridgeStatus::Kind::Disconnected, "WiFi Disconnected");
}

void BridgeController::reportStatus(BridgeStatus::Kind kind, const std::string& text)
{
    if (FObserver)
        FObserver->bridgeStatus({kind, text});
}
