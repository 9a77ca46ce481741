#pragma once
#include "BoardLink.h"
#include "BootLineWiring.h"
#include "ModuleBoardLink.h"
#include "Rfc2217BoardLink.h"
#include "SerialBoardLink.h"

#include <memory>
#include <string>

// How a front end reaches its target, as the user gave it.
struct LinkSettings {
    enum class Kind { Serial, BridgeModule };
    Kind kind = Kind::Serial;

    // Serial: a device node, or a network serial server's port ("tcp://HOST:PORT",
    // "rfc2217://HOST:PORT").
    std::string port;
    std::string baud; // as typed; a text that is not a bit rate opens at 9600
    BootLineWiring bootLines;
    std::shared_ptr<ModemLineDriver> modemLines; // unset: the port's own lines
    SerialLinkTiming serialTiming;
    Rfc2217Timing rfc2217Timing;

    // Bridge module.
    std::string localIp; // the data socket's local address; empty or "0.0.0.0": any
    std::string remoteIp;
    std::string remotePort;
    ModuleLinkTiming moduleTiming;
    // Several modules at once share local port 8888 through it; unset: the link binds it.
    std::shared_ptr<ModuleReplyHub> moduleReplies;
};

// Makes a new link of these settings for each command run.
LinkFactory makeLinkFactory(LinkSettings settings);
unsigned bitRateFromText(const std::string& text);
