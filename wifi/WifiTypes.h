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

// A bridge controller's news, with its text for the user.
struct BridgeStatus {
    enum class Kind {
        Connected,    // the link check passed
        Disconnected, // the link was set down, or its check failed
        TimedOut,     // no answer in time (search or link check)
        SearchFailed, // the search worker failed
        ThreadFailed, // a worker could not start, or failed
        SocketFailed, // the search's socket could not be set up; systemCode says why where the system did
        Busy,         // a search already runs
    };
    Kind kind = Kind::Connected;
    std::string text{};
    int systemCode = 0;
};

// How a module search ended.
struct SearchEnd {
    enum class Kind {
        Listed,    // modules answered and passed their check; count says how many
        NoneFound, // the search ran and nothing passed
        Failed,    // the search could not run
    };
    Kind kind = Kind::NoneFound;
    int count = 0;
};

// Where a link check with one module stands.
enum class LinkCheckState { Checking, Up, Down };

// Messages from the controller's workers, handled on the main thread in posting order.
struct BootloadMessage {
    enum class Kind {
        Status,      // status
        ModuleList,  // text: the search's list of modules, one per line; count lines
        LinkState,   // link
        SearchEnded, // end: kept until the worker has ended
        ModuleKind,  // esp: what kind of module a link check found
        WorkerEnded, // the search worker's work is over (its end handler runs)
        Debug,       // text: a note for the log on something the worker passed over
    };
    Kind kind;
    std::string text{};
    int count = 0;
    BridgeStatus status{};
    LinkCheckState link = LinkCheckState::Checking;
    SearchEnd end{};
    bool esp = false;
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
