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

// What is wrong with text that starts with a server's scheme (tcp://, socket://,
// rfc2217://) but names no host and port a link can reach, e.g. "port 0 is out of
// range (1-65535)"; nothing when it is well formed or has no such scheme (a serial
// device's name). Such a text is a mistake, never a device to look for.
std::optional<std::string> networkPortNameFault(const std::string& text);
