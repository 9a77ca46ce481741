#pragma once
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

// "7F 00 FF" to the bytes it names, and back: failures then print readably.
inline std::string bytes(std::string_view hex)
{
    std::string out;
    for (size_t i = 0; i < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        if (i + 1 >= hex.size())
            throw std::invalid_argument("odd hex text");
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return out;
}

inline std::string hex(std::string_view data)
{
    std::string out;
    char piece[4];
    for (const char c : data) {
        std::snprintf(piece, sizeof piece, out.empty() ? "%02X" : " %02X", static_cast<unsigned char>(c));
        out += piece;
    }
    return out;
}
