#pragma once
#include <cstdint>
#include <optional>
#include <string>

// How a serial number lies in the chip's memory: a 32-bit little-endian word, or a
// fixed number of decimal digits in ASCII with zeros in front.
struct SerialNumberFormat {
    enum class Kind { U32LittleEndian, Ascii };
    Kind kind = Kind::U32LittleEndian;
    unsigned digits = 0; // Ascii: 1 to 20

    static constexpr unsigned mostDigits = 20; // every 64-bit number fits

    // "u32le" or "ascii:N"; nothing for any other text.
    static std::optional<SerialNumberFormat> parse(const std::string& text);
    std::string name() const;
    size_t size() const { return kind == Kind::Ascii ? digits : 4; }
    // The bytes that hold number; nothing when it does not fit.
    std::optional<std::string> bytesOf(uint64_t number) const;
    // Whether number's bytes all read as erasedByte: a board holding it could not be told
    // from one holding none.
    bool readsAsErased(uint64_t number, uint8_t erasedByte) const;
    // The number that bytes (size() of them) hold; nothing when they hold none.
    std::optional<uint64_t> numberIn(const std::string& bytes) const;
};
