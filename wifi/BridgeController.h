#pragma once
#include "BootloadMailbox.h"
#include "LocalAddresses.h"
#include "WifiTiming.h"
#include "WifiTypes.h"

#include <atomic>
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

// What a bridge controller reports, always on the main thread.
class BridgeObserver {
public:
    virtual ~BridgeObserver() = default;
    virtual void bridgeStatus(const BridgeStatus&) {}
    // A link check has started.
    virtual void linkConnecting() {}
    // The link came up (its check passed) or went down (set down, or its check failed).
    virtual void linkChanged(bool /*up*/) {}
    virtual void modulesFound(const std::vector<ModuleListItem>&) {}
    // Every search ends with this, whether it ran or not.
    virtual void searchEnded(const SearchEnd&) {}
    // A note for the log on something a worker passed over.
    virtual void workerNote(const std::string&) {}
    // A close was refused while a search runs; the owner's window is disabled until it ends.
    virtual void closeWaitsForSearch() {}
};

// The Wi-Fi bridge controller: searches the network for bridge modules, connects to
// one chosen module by a link check, and keeps its owner from closing while its
// search runs. Lives on the main thread.
class BridgeController {
public:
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
    // No search runs: the owner may close.
    bool canClose() const { return *FCanClose; }
    // Null: the controller works and reports to nobody.
    void setObserver(BridgeObserver* observer) { FObserver = observer; }

    // Settings: the word a blank wifiPassword stands for, the identifier the maker's
    // modules return, and where a search is broadcast.
    void setAccessWord(const std::string& v) { FAccessWord = v; }
    void setCustomerId(const std::string& v) { FCustomerId = v; }
    void setBroadcastAddress(const std::string& v) { FBroadcastAddress = v; }
    void setTiming(const WifiTiming& t) { FTiming = t; }

    // Starts a module search; the outcome arrives at the observer.
    void getWifiModulesList();

    // The owner's close query: false while a search runs, and the owner's window is then
    // disabled until the search ends.
    bool allowClose();

private:
    void handleMessage(const BootloadMessage& message);
    void fillWifiList(const std::string& text, int lines);
    void reportLink(bool up);
    void reportStatus(BridgeStatus::Kind kind, const std::string& text);

    MainThread& FMain;
    CloseGuardWindow* FMasterForm;
    BridgeObserver* FObserver = nullptr;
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
    SearchEnd FSearchEnd; // told when the search's worker has ended
    std::shared_ptr<std::atomic<bool>> FCanClose = std::make_shared<std::atomic<bool>>(true);
    std::string FAccessWord = ModuleDefaults::AccessWord;
    std::string FCustomerId = ModuleDefaults::CustomerId;
    std::string FBroadcastAddress = ModuleDefaults::BroadcastAddress;
    WifiTiming FTiming;
};
