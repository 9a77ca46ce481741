#include "SerialNumberFormat.h"

#include "LittleEndian.h"

#include <algorithm>
#include <stdexcept>

std::optional<SerialNumberFormat> SerialNumberFormat::parse(const std::string& text)
{
    if (text == "u32le")
        return SerialNumberFormat{};
    const std::string prefix = "ascii:";
    const std::string count = text.substr(std::min(prefix.size(), text.size()));
    if (text.rfind(prefix, 0) != 0 || count.empty() || count.size() > 2 ||
        count.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const auto digits = static_cast<unsigned>(std::stoul(count));
    if (digits == 0 || digits > mostDigits)
        return std::nullopt;
    return SerialNumberFormat{Kind::Ascii, digits};
}

std::string SerialNumberFormat::name() const
{
    return kind == Kind::Ascii ? "ascii:" + std::to_string(digits) : "u32le";
}

std::optional<std::string> SerialNumberFormat::bytesOf(uint64_t number) const
{
    if (kind == Kind::U32LittleEndian) {
        if (number > 0xFFFFFFFFu)
            return std::nullopt;
        return littleEndianBytes(static_cast<uint32_t>(number));
    }
    const std::string text = std::to_string(number);
    if (text.size() > digits)
        return std::nullopt;
    return std::string(digits - text.size(), '0') + text;
}

bool SerialNumberFormat::readsAsErased(uint64_t number, uint8_t erasedByte) const
{
    const auto bytes = bytesOf(number);
    return bytes && bytes->find_first_not_of(static_cast<char>(erasedByte)) == std::string::npos;
}

std::optional<uint64_t> SerialNumberFormat::numberIn(const std::string& bytes) const
{
    if (bytes.size() != size())
        return std::nullopt;
    if (kind == Kind::U32LittleEndian) {
        uint64_t number = 0;
        for (size_t i = 4; i-- > 0;)
            number = number << 8 | static_cast<unsigned char>(bytes[i]);
        return number;
    }
    if (bytes.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // Twenty digits may say more than 64 bits hold.
    try {
        return std::stoull(bytes);
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}
