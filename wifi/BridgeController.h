#pragma once
#include "BootloadMailbox.h"
#include "LocalAddresses.h"
#include "WifiTiming.h"
#include "WifiTypes.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the controller asks of the window that owns it while a close is refused.
class CloseGuardWindow {
public:
    virtual ~CloseGuardWindow() = default;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetAlphaBlend(bool on, int value) = 0;
    virtual void ShowWaitMessage(const std::string& text) = 0;
};

// The Wi-Fi bridge controller: searches the network for bridge modules, connects to
// one chosen module by a link check, and keeps its owner from closing while its
// search runs. Lives on the main thread; every event is raised there.
class BridgeController {
public:
    using TOnStatus = std::function<void(BridgeController* Sender, const std::string& Description, int32_t Error)>;
    using TOnGetWiFiList =
        std::function<void(BridgeController* Sender, const std::vector<ModuleListItem>& WiFiList, int32_t cnt)>;
    using TOnWiFiConnect = std::function<void(BridgeController* Sender, bool Success)>;
    using TOnActionEnd = std::function<void(BridgeController* Sender, BridgeAction action, int32_t status)>;
    using TNotifyEvent = std::function<void(BridgeController* Sender)>;
    using TCloseQuery = std::function<void(bool& CanClose)>;
    using TOnDebug = std::function<void(BridgeController* Sender, const std::string& Line)>;

    // owner may be null (no window to disable); adapters serves the directed broadcast.
    explicit BridgeController(MainThread& mainThread, CloseGuardWindow* owner = nullptr,
                         std::unique_ptr<AdapterSource> adapters = MakeSystemAdapterSource());
    ~BridgeController();
    BridgeController(const BridgeController&) = delete;
    BridgeController& operator=(const BridgeController&) = delete;

    const std::string& RemoteIP() const { return FRemoteIP; }
    void SetRemoteIP(const std::string& v);
    const std::string& RemotePort() const { return FRemotePort; }
    void SetRemotePort(const std::string& v);
    const std::string& LocalIP() const { return FLocalIP; }
    void SetLocalIP(const std::string& v) { FLocalIP = v; }
    const std::string& WifiPassword() const { return FWifiPassword; }
    void SetWifiPassword(const std::string& v) { FWifiPassword = v; }
    bool WiFiActive() const { return FWiFiActive; }
    void SetWiFiActive(bool v);
    bool IsESP8266() const { return FIsESP8266; }
    bool QsBootCanClose() const { return *FCanClose; }

    // Settings: the word a blank WifiPassword stands for, the identifier the maker's
    // modules return, and where a search is broadcast.
    void SetAccessWord(const std::string& v) { FAccessWord = v; }
    void SetCustomerId(const std::string& v) { FCustomerId = v; }
    void SetBroadcastAddress(const std::string& v) { FBroadcastAddress = v; }
    void SetTiming(const WifiTiming& t) { FTiming = t; }

    // Starts a module search; the outcome arrives as events.
    void GetWiFiModulesList();

    // The owner's close query: install it in place of the owner's handler, passing
    // that handler here first so it still runs.
    void SetPreviousCloseQuery(TCloseQuery previous) { FOrgOnCloseQuery = std::move(previous); }
    void CloseGuard(bool& CanClose);

    TOnStatus OnStatus;
    TNotifyEvent OnWaitThreadEnd;
    TOnGetWiFiList OnGetWiFiList;
    TOnWiFiConnect OnWiFiConnect;
    TOnActionEnd OnActionEnd;
    TOnDebug OnDebug;

private:
    void HandleMessage(const BootloadMessage& message);
    void FillWiFiList(const std::string& text, int32_t lines);
    void RaiseLinkEvents(bool up);
    void RaiseStatus(const std::string& description, int32_t error);

    MainThread& FMain;
    CloseGuardWindow* FMasterForm;
    std::unique_ptr<AdapterSource> FAdapters;
    std::shared_ptr<BootloadMailbox> FMailbox;
    bool FWorkerRunning = false;
    std::string FWifiPassword;
    bool FWiFiActive = false;
    uint32_t FConnectCheck = 0; // the latest connect check; only its messages count
    bool FCheckPending = false; // that check has not told its result yet
    std::string FRemoteIP;
    std::string FRemotePort;
    std::string FLocalIP;
    std::vector<ModuleListItem> FWiFiList;
    bool FIsESP8266 = false;
    bool FWaitOnClose = false;
    TCloseQuery FOrgOnCloseQuery;
    BridgeAction FAction = NoAction;
    int32_t FActionStatus = 0;
    std::shared_ptr<std::atomic<bool>> FCanClose = std::make_shared<std::atomic<bool>>(true);
    std::string FAccessWord = ModuleDefaults::AccessWord;
    std::string FCustomerId = ModuleDefaults::CustomerId;
    std::string FBroadcastAddress = ModuleDefaults::BroadcastAddress;
    WifiTiming FTiming;
};
