#pragma once
#include <cstdint>
#include <string>

// One module found by a search; texts as the module reported them.
struct ModuleListItem {
    std::string ip;
    std::string port;     // its data port
    std::string protocol; // "UDP" or "TCP"
    std::string role;     // "Server" or "Client"
    std::string baudRate; // of its UART
    std::string name;
    bool isEsp = false;   // an ESP8266-based module (else an AT-command one)
};

// The bridge controller's action; only searches are started.
enum BridgeAction { NoAction, LinkCheckAction, UploadAction, ModuleListAction };

// Messages from the controller's workers, handled on the main thread in posting order.
enum class BootloadMessageKind {
    Status,       // a status text and code (onStatus)
    ModuleList,   // the search's list of modules
    LinkState,    // a link check's result: up (1) or down
    ActionStatus, // the search's end
    ModuleKind,   // what kind of module a link check found
    WorkerEnded,  // the search worker's work is over (its end handler runs)
    Debug,        // a note for the log on something the worker passed over (onDebug)
};

// The codes the controller reports with its status texts.
namespace StatusCode {
constexpr int32_t TimedOut = -200;      // no answer in time (search or link check)
constexpr int32_t SearchFailed = -201;  // the search worker failed
constexpr int32_t ThreadFailed = -202;  // a worker could not start, or failed
constexpr int32_t Disconnected = -215;  // the link to the module was set down
constexpr int32_t Busy = -250;          // a search or check already runs
}

struct BootloadMessage {
    BootloadMessageKind kind;
    std::string text;
    int32_t value = 0;
    uint32_t check = 0; // the connect check that posted it; 0 from any other worker
};

// The words a module expects (its command port is in ModuleCommandTexts).
namespace ModuleDefaults {
constexpr const char* AccessWord = "QW-K74PLUMBORANGE";
constexpr const char* CustomerId = "QSMOD";
constexpr const char* BroadcastAddress = "255.255.255.255";
constexpr const char* EspMarker = ":E1S2P3:";
constexpr const char* AtMarker = ":D1V2O3:";
} // namespace ModuleDefaults
