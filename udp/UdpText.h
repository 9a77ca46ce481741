#pragma once
#include <string>

// Transmit line end: "CRLF" and "CR" (any letter case) name CR LF and CR; any other
// value, empty included, stands for its own characters ("LF" sends the letters L and F).
std::string txLineEnd(const std::string& setting);

// Receive line end of the server: "CRLF", "CR" and "LF" are names; any other value
// stands for its own characters.
std::string rxLineEnd(const std::string& setting);

// "HEX(3) 41420D\r\n": the byte count and each byte as two upper-case hex digits.
std::string packetHexText(const std::string& bytes);
