#pragma once
#include "BoardWiring.h"
#include "SignalWatch.h"
#include "UniqueFd.h"
#include "Wire.h"

#include <deque>
#include <optional>
#include <set>
#include <string>

// The target's UART behind a network serial server that speaks telnet with the
// COM-PORT option (RFC 2217), one client at a time. The remote port starts at
// 9600 bit/s, 8N1: the target hears the client only once the client has set the
// port to the target's line (8E1, and the --baud rate when one is given), as a
// real UART would hear only noise. DTR and RTS drive the board wiring, if any.
class Rfc2217Front {
public:
    // targetBaud: the one rate the target hears (0: any); autoBaud: the wire hears the
    // rate the client set.
    Rfc2217Front(Wire& wire, unsigned targetBaud, const std::string& listenIp, uint16_t listenPort,
                 const std::optional<BootLineWiring>& boardWiring, bool autoBaud = false);

    // Prints "RFC2217 <ip>:<port>" and serves until SIGINT or SIGTERM. SIGUSR1
    // resets the target into its bootloader and prints "RESET".
    void run(SignalWatch& signals);

private:
    struct RemoteLine {
        uint32_t baud = 9600;
        uint8_t dataSize = 8;
        uint8_t parity = 1; // none
        uint8_t stopSize = 1;
        uint8_t flowControl = 1; // none
        bool dtr = false;
        bool rts = false;
    };
    enum class Telnet { Data, Iac, Option, SubOption, SubData, SubIac };

    void acceptClient();
    void readClient();
    void dropClient();
    void takeFromClient(const std::string& bytes);
    void negotiate(uint8_t verb, uint8_t option);
    void serveComPort(const std::string& request);
    uint8_t setControl(uint8_t value);
    bool lineFitsTarget() const;
    void toClient(const std::string& bytes);
    void writeDue();
    void flush();

    Wire& FWire;
    unsigned FTargetBaud;
    bool FAutoBaud;
    std::string FListenIp;
    UniqueFd FListener;
    UniqueFd FClient;
    RemoteLine FLine;
    Telnet FState = Telnet::Data;
    uint8_t FVerb = 0;
    std::string FSub;
    std::set<std::pair<uint8_t, uint8_t>> FAnswered;
    std::deque<Wire::Byte> FOutgoing; // the target's answer, due on the line
    std::string FUnsent;              // telnet bytes the client's socket has not taken yet
    std::optional<BoardWiring> FBoard;
};
