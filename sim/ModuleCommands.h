#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

enum class ModuleKind { At, Esp };

// Misbehaviour a search must cope with.
enum class ModuleFault {
    None,
    FailCheck,  // answers the search, but not the access word sent to it alone
    ReplyTwice, // answers a search twice
    ShortReply, // answers a search with two fields only
    SilentCheck, // answers the access word, then ignores the AT dialogue of a link check
    Flood,      // answers a search again and again, for seconds
    SlowCheck,  // answers the access word sent to it alone, and each AT command, 1.5 s late
};

// The text commands a Wi-Fi bridge module takes on UDP port 48899: BOOT0 and
// reset of the target, progress display, and the search/setup dialogue that
// starts with the access word.
class ModuleCommands {
public:
    struct Identity {
        std::string ip;
        std::string mac;
        std::string name;
        std::string accessWord;
        std::string customerId;
        ModuleKind kind = ModuleKind::At;
        uint16_t dataPort = 0;
        unsigned baud = 115200;
        ModuleFault fault = ModuleFault::None;
        std::string searchAddress{}; // the address its search reply names; empty: ip
    };
    enum class Via { Broadcast, Unicast };
    enum class Action { None, Boot0High, Boot0Low, Reset };
    struct Effect {
        std::string reply{};   // empty: no reply
        Action action = Action::None;
        std::string display{}; // a line for the module's display, empty if none
        int copies = 1;        // how many times the reply is sent
        std::chrono::milliseconds spacing{0}; // between the copies
        std::chrono::milliseconds delay{0};   // before the first copy
    };

    explicit ModuleCommands(Identity identity) : FId(std::move(identity)) {}

    Effect handle(std::string_view text, Via via);

private:
    Effect answer(std::string_view text, Via via);
    std::string searchReply() const;

    Identity FId;
    bool FSetupMode = false; // an at module answers the AT dialogue once it got the access word
};

// A made-up but stable MAC text for the module at ip, "ACCF23" and the last three octets.
std::string moduleMac(const std::string& ip);
