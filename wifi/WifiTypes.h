#pragma once
#include <cstdint>
#include <string>

// One module found by a search; texts as the module reported them.
struct TWIFIitem {
    std::string IP;
    std::string Port;
    std::string UDP_TCP;
    std::string cln_srv;
    std::string Baudrate;
    std::string Name;
    bool isESP = false;
};

// The bridge controller's action; only searches are started.
enum TQBaction { _none, _check_vor, _upload, _wifi_list };

// Messages from the controller's workers, handled on the main thread in posting order.
enum class BootloadMessageKind {
    WM_BL_STATUS = 1127,
    WM_BL_WIFILIST = 1131,
    WM_BL_WIFISTATE = 1132,
    WM_BL_ACTIONSTATUS = 1133,
    WM_BL_MODULEKIND = 1135,
    WorkerEnded, // the search worker's work is over (its end handler runs)
};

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
