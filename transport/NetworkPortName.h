#pragma once
#include <optional>
#include <string>

// A port a network serial server serves: "tcp://HOST:PORT" (or "socket://", the
// same raw bytes) and "rfc2217://HOST:PORT" (telnet with serial port control).
struct NetworkPortName {
    enum class Protocol { RawTcp, Rfc2217 };
    Protocol protocol = Protocol::RawTcp;
    std::string host; // a dotted address, a bracketed IPv6 address's inside, or a name
    std::string port;
};

// Nothing when text is not of one of those forms.
std::optional<NetworkPortName> parseNetworkPortName(const std::string& text);
