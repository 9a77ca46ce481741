/*
 * Builds outgoing telnet byte sequences and decodes incoming ones. The builders turn data and
 * commands into wire bytes: every 0xFF is doubled, negotiations become IAC verb option, and
 * subnegotiations are framed. Decoder::feed reads one byte at a time through a state machine held
 * in FState, FVerb and FSub, and sorts the bytes into the three lists of an Output.
 */
#include "Telnet.h"

namespace telnet {

std::string escape(std::string_view data)
{
    std::string out;
    out.reserve(data.size());
    for (const char c : data) {
        out.push_back(c);
        // Each 0xFF is written twice so the peer reads it as data rather than as IAC: "\x01\xFF"
        // goes out as "\x01\xFF\xFF".
        if (static_cast<uint8_t>(c) == Iac)
            out.push_back(c);
    }
    return out;
}

std::string negotiation(uint8_t verb, uint8_t option)
{
    return {static_cast<char>(Iac), static_cast<char>(verb), static_cast<char>(option)};
}

std::string subnegotiation(uint8_t option, std::string_view payload)
{
    std::string out{static_cast<char>(Iac), static_cast<char>(Sb), static_cast<char>(option)};
    out += escape(payload);
    out += {static_cast<char>(Iac), static_cast<char>(Se)};
    return out;
}

// Appends to out without clearing it. The state and any half-built subnegotiation stay in the
// decoder between calls, so a command split across two reads is finished by the next feed.
void Decoder::feed(std::string_view bytes, Output& out)
{
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        switch (FState) {
        case State::Data:
            if (b == Iac)
                FState = State::Command;
            else
                out.data.push_back(c);
            break;
        case State::Command:
            if (b == Iac) {
                out.data.push_back(c);
                FState = State::Data;
            } else if (b >= Will && b <= Dont) {
                FVerb = b;
                FState = State::Option;
            } else if (b == Sb) {
                FState = State::SubOption;
            } else {
                FState = State::Data;
            }
            break;
        case State::Option:
            out.negotiations.push_back({FVerb, b});
            FState = State::Data;
            break;
        case State::SubOption:
            FSub = {b, {}};
            FState = State::SubData;
            break;
        case State::SubData:
            // Bytes past maxSubnegotiationBytes are still read up to IAC SE but not stored.
            if (b == Iac)
                FState = State::SubIac;
            else if (FSub.payload.size() < maxSubnegotiationBytes)
                FSub.payload.push_back(c);
            break;
        case State::SubIac:
            if (b == Se) {
                out.subnegotiations.push_back(std::move(FSub));
                FSub = {};
                FState = State::Data;
            } else {
                // IAC IAC inside is a 0xFF of the payload; anything else a broken peer's.
                if (b == Iac && FSub.payload.size() < maxSubnegotiationBytes)
                    FSub.payload.push_back(c);
                FState = State::SubData;
            }
            break;
        }
    }
}

} // namespace telnet
