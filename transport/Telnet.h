#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The telnet framing (RFC 854/855) a network serial server speaks on an RFC 2217
// port: data with 0xFF doubled, option negotiation, and subnegotiations.
namespace telnet {
constexpr uint8_t Iac = 255;
constexpr uint8_t Dont = 254;
constexpr uint8_t Do = 253;
constexpr uint8_t Wont = 252;
constexpr uint8_t Will = 251;
constexpr uint8_t Sb = 250;
constexpr uint8_t Se = 240;

constexpr uint8_t OptionBinary = 0;
constexpr uint8_t OptionSuppressGoAhead = 3;
constexpr uint8_t OptionComPort = 44;

// Data as it goes on the wire: every 0xFF doubled.
std::string escape(std::string_view data);
// IAC verb option.
std::string negotiation(uint8_t verb, uint8_t option);
// IAC SB option payload IAC SE, with 0xFF in the payload doubled.
std::string subnegotiation(uint8_t option, std::string_view payload);

struct Negotiation {
    uint8_t verb;
    uint8_t option;
};
struct Subnegotiation {
    uint8_t option;
    std::string payload; // undoubled
};

// Splits a received byte stream into data and commands. A command cut between two
// reads is completed by the next; other two-byte commands (NOP, GA, ...) are dropped.
class Decoder {
public:
    struct Output {
        std::string data;
        std::vector<Negotiation> negotiations;
        std::vector<Subnegotiation> subnegotiations;
    };
    void feed(std::string_view bytes, Output& out);

private:
    enum class State { Data, Command, Option, SubOption, SubData, SubIac };
    State FState = State::Data;
    uint8_t FVerb = 0;
    Subnegotiation FSub{};
};

// Subnegotiations longer than this are a broken peer's: their excess is dropped.
constexpr size_t maxSubnegotiationBytes = 64;
} // namespace telnet
