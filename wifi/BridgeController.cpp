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
        raiseLinkEvents(false);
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
        FMailbox->post(BootloadMessageKind::Status, std::string("UDP Thread exception error: ") + e.what(), StatusCode::ThreadFailed,
                       FConnectCheck);
        FMailbox->post(BootloadMessageKind::LinkState, {}, 0, FConnectCheck);
    }
}

void BridgeController::getWifiModulesList()
{
    if (FWorkerRunning) {
        raiseStatus("Thread is Active, try again", StatusCode::Busy);
        return;
    }
    FAction = ModuleListAction;
    FWorkerRunning = true;
    SearchRequest request{FLocalIP, searchAddresses(*FAdapters, FBroadcastAddress, trimText(FLocalIP)), FAccessWord,
                          FCustomerId, FTiming};
    try {
        ModuleSearchThread::start(FMailbox, FCanClose, std::move(request));
    } catch (const std::exception& e) {
        // No thread could be started (a system limit): no search runs.
        FWorkerRunning = false;
        raiseStatus(std::string("UDP Thread exception error: ") + e.what(), StatusCode::ThreadFailed);
        // A search always ends with its end event, so that callers waiting for it stop.
        if (onActionEnd)
            onActionEnd(this, FAction, StatusCode::ThreadFailed);
    }
}

void BridgeController::closeGuard(bool& canClose)
{
    if (FOrgOnCloseQuery)
        FOrgOnCloseQuery(canClose);
    if (!canClose || *FCanClose)
        return;
    FWaitOnClose = true;
    if (onWaitThreadEnd)
        onWaitThreadEnd(this);
    if (FMasterForm) {
        FMasterForm->setWindowEnabled(false);
        FMasterForm->setAlphaBlend(true, 230);
        FMasterForm->showWaitMessage("Wait for DuDuraradavo Thread end");
    }
    canClose = false;
}

void BridgeController::handleMessage(const BootloadMessage& message)
{
    // A check overtaken by a newer one speaks of a module no longer chosen.
    if (message.check != 0 && message.check != FConnectCheck)
        return;
    switch (message.kind) {
    case BootloadMessageKind::Status:
        raiseStatus(message.text, message.value);
        break;
    case BootloadMessageKind::ModuleList:
        fillWifiList(message.text, message.value);
        if (onGetWifiList)
            onGetWifiList(this, FWiFiList, static_cast<int32_t>(FWiFiList.size()));
        break;
    case BootloadMessageKind::LinkState:
        if (message.value != 3)
            FCheckPending = false;
        FWiFiActive = message.value == 1;
        if (message.value == 0)
            raiseStatus("WIFI Connection problem", StatusCode::TimedOut);
        if (message.value == 3)
            raiseStatus("connecting", 999);
        else
            raiseLinkEvents(message.value == 1);
        break;
    case BootloadMessageKind::ActionStatus:
        FActionStatus = message.value;
        break;
    case BootloadMessageKind::Debug:
        if (onDebug)
            onDebug(this, message.text);
        break;
    case BootloadMessageKind::ModuleKind:
        FIsESP8266 = message.value == 1;
        break;
    case BootloadMessageKind::WorkerEnded:
        FWorkerRunning = false;
        if (onActionEnd)
            onActionEnd(this, FAction, FActionStatus);
        if (FMasterForm)
            FMasterForm->setWindowEnabled(true);
        break;
    }
}

void BridgeController::fillWifiList(const std::string& text, int32_t lines)
{
    std::vector<std::string> rows;
    splitText(text, "\r\n", rows);
    if (!rows.empty() && rows.back().empty())
        rows.pop_back(); // the final line break
    FWiFiList.clear();
    for (int32_t i = 0; i < lines && i < static_cast<int32_t>(rows.size()); ++i) {
        std::vector<std::string> f;
        splitText(rows[static_cast<size_t>(i)], ",", f);
        // A module whose settings text lacks its fields is left out, not half filled.
        if (f.size() < 7)
            continue;
        FWiFiList.push_back({f[0], f[1], f[2], f[3], f[4], f[6], f[5] == ModuleDefaults::EspMarker});
    }
}

void BridgeController::raiseLinkEvents(bool up)
{
    if (!onWifiConnect)
        return;
    onWifiConnect(this, up);
    if (up)
        raiseStatus("WiFi Connected Success", 0);
    else
        raiseStatus("WiFi Disconnected", StatusCode::Disconnected);
}

void BridgeController::raiseStatus(const std::string& description, int32_t error)
{
    if (onStatus)
        onStatus(this, description, error);
}
