#include "BootFrames.h"

#include "BootCmd.h"

namespace BootFrames {

std::string command(unsigned char code)
{
    return {static_cast<char>(code), static_cast<char>(code ^ 0xFF)};
}

std::string address(uint32_t address)
{
    std::string frame;
    unsigned char sum = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<unsigned char>(address >> shift);
        frame += static_cast<char>(byte);
        sum ^= byte;
    }
    return frame + static_cast<char>(sum);
}

std::string word32(uint32_t value) { return address(value); }

std::string dataBlock(std::string_view bytes)
{
    const auto lengthByte = static_cast<unsigned char>(bytes.size() - 1);
    unsigned char sum = lengthByte;
    for (const char c : bytes)
        sum ^= static_cast<unsigned char>(c);
    std::string frame(1, static_cast<char>(lengthByte));
    frame += bytes;
    return frame + static_cast<char>(sum);
}

std::string pageList43(const std::vector<uint16_t>& pages)
{
    std::string list(1, static_cast<char>(pages.size() - 1));
    for (const uint16_t page : pages)
        list += static_cast<char>(page);
    unsigned char sum = 0;
    for (const char c : list)
        sum ^= static_cast<unsigned char>(c);
    return list + static_cast<char>(sum);
}

std::string pageList44(const std::vector<uint16_t>& pages)
{
    const size_t n = pages.size() - 1;
    std::string list{static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)};
    for (const uint16_t page : pages) {
        list += static_cast<char>(page >> 8);
        list += static_cast<char>(page & 0xFF);
    }
    unsigned char sum = 0;
    for (const char c : list)
        sum ^= static_cast<unsigned char>(c);
    return list + static_cast<char>(sum);
}

std::string globalErase43() { return std::string("\xFF\x00", 2); }

std::string massErase44() { return std::string("\xFF\xFF\x00", 3); }

std::string hex2(unsigned char byte)
{
    static const char digits[] = "0123456789ABCDEF";
    return {digits[byte >> 4], digits[byte & 0x0F]};
}

std::string hex8(uint32_t value)
{
    return "0x" + hex2(static_cast<unsigned char>(value >> 24)) + hex2(static_cast<unsigned char>(value >> 16)) +
           hex2(static_cast<unsigned char>(value >> 8)) + hex2(static_cast<unsigned char>(value));
}

std::string replyText(const std::string& reply)
{
    std::string text;
    for (const char c : reply) {
        const auto byte = static_cast<unsigned char>(c);
        text += byte == BootByte::Ack ? "[ACK] " : hex2(byte) + " ";
    }
    return text;
}

} // namespace BootFrames
