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
    virtual void setWindowEnabled(bool enabled) = 0;
    virtual void setAlphaBlend(bool on, int value) = 0;
    virtual void showWaitMessage(const std::string& text) = 0;
};

// The Wi-Fi bridge controller: searches the network for bridge modules, connects to
// one chosen module by a link check, and keeps its owner from closing while its
// search runs. Lives on the main thread; every event is raised there.
class BridgeController {
public:
    using TOnStatus = std::function<void(BridgeController* sender, const std::string& description, int32_t error)>;
    using TOnGetWiFiList =
        std::function<void(BridgeController* sender, const std::vector<ModuleListItem>& wifiList, int32_t count)>;
    using TOnWiFiConnect = std::function<void(BridgeController* sender, bool success)>;
    using TOnActionEnd = std::function<void(BridgeController* sender, BridgeAction action, int32_t status)>;
    using TNotifyEvent = std::function<void(BridgeController* sender)>;
    using TCloseQuery = std::function<void(bool& canClose)>;
    using TOnDebug = std::function<void(BridgeController* sender, const std::string& line)>;

    // owner may be null (no window to disable); adapters serves the directed broadcast.
    explicit BridgeController(MainThread& mainThread, CloseGuardWindow* owner = nullptr,
                         std::unique_ptr<AdapterSource> adapters = makeSystemAdapterSource());
    ~BridgeController();
    BridgeController(const BridgeController&) = delete;
    BridgeController& operator=(const BridgeController&) = delete;

    const std::string& remoteIp() const { return FRemoteIP; }
    void setRemoteIp(const std::string& v);
    const std::string& remotePort() const { return FRemotePort; }
    void setRemotePort(const std::string& v);
    const std::string& localIp() const { return FLocalIP; }
    void setLocalIp(const std::string& v) { FLocalIP = v; }
    const std::string& wifiPassword() const { return FWifiPassword; }
    void setWifiPassword(const std::string& v) { FWifiPassword = v; }
    bool wifiActive() const { return FWiFiActive; }
    void setWifiActive(bool v);
    bool isEsp8266() const { return FIsESP8266; }
    bool qsBootCanClose() const { return *FCanClose; }

    // Settings: the word a blank wifiPassword stands for, the identifier the maker's
    // modules return, and where a search is broadcast.
    void setAccessWord(const std::string& v) { FAccessWord = v; }
    void setCustomerId(const std::string& v) { FCustomerId = v; }
    void setBroadcastAddress(const std::string& v) { FBroadcastAddress = v; }
    void setTiming(const WifiTiming& t) { FTiming = t; }

    // Starts a module search; the outcome arrives as events.
    void getWifiModulesList();

    // The owner's close query: install it in place of the owner's handler, passing
    // that handler here first so it still runs.
    void setPreviousCloseQuery(TCloseQuery previous) { FOrgOnCloseQuery = std::move(previous); }
    void closeGuard(bool& canClose);

    TOnStatus onStatus;
    TNotifyEvent onWaitThreadEnd;
    TOnGetWiFiList onGetWifiList;
    TOnWiFiConnect onWifiConnect;
    TOnActionEnd onActionEnd;
    TOnDebug onDebug;

private:
    void handleMessage(const BootloadMessage& message);
    void fillWifiList(const std::string& text, int32_t lines);
    void raiseLinkEvents(bool up);
    void raiseStatus(const std::string& description, int32_t error);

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
