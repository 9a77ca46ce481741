#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Byte frames of the bootloader protocol and the text shown for a reply.
namespace BootFrames {

// Code and its bitwise complement.
std::string command(unsigned char code);
// The four address bytes, high first, then their XOR.
std::string address(uint32_t address);
// A 32-bit value framed as an address is (GET CHECKSUM's size, polynomial, initial value).
std::string word32(uint32_t value);
// n - 1, the n data bytes, their XOR with n - 1; n is 1 to 256.
std::string dataBlock(std::string_view bytes);
// 0x43 list: pages 0x00 to 0xFE. 0x44 list: pages 0 to 256, two bytes each.
// stopped() is asked after each page number; true abandons the list (empty result).
template <class StopTest> std::string eraseList43(StopTest stopped);
template <class StopTest> std::string eraseList44(StopTest stopped);
// Lists of the given pages: 0x43 takes 1 to 255 pages below 256, 0x44 up to 0xFFF0.
// WRITE PROTECT (0x63) takes its sectors in the 0x43 form.
std::string pageList43(const std::vector<uint16_t>& pages);
std::string pageList44(const std::vector<uint16_t>& pages);
// Every page at once: 0x43's global erase, 0x44's mass erase.
std::string globalErase43();
std::string massErase44();

// Each 0x79 as "[ACK] ", every other byte as two upper-case hex digits and a blank.
std::string replyText(const std::string& reply);
// Two upper-case hex digits.
std::string hex2(unsigned char byte);
// An address as 0x and eight upper-case hex digits.
std::string hex8(uint32_t value);

template <class StopTest> std::string eraseList43(StopTest stopped)
{
    std::string list(1, static_cast<char>(0xFE));
    unsigned char sum = 0xFE;
    for (int page = 0x00; page <= 0xFE; ++page) {
        list += static_cast<char>(page);
        sum ^= static_cast<unsigned char>(page);
        if (stopped())
            return {};
    }
    return list + static_cast<char>(sum);
}

template <class StopTest> std::string eraseList44(StopTest stopped)
{
    constexpr int pages = 257;
    std::string list{static_cast<char>((pages - 1) >> 8), static_cast<char>((pages - 1) & 0xFF)};
    unsigned char sum = static_cast<unsigned char>(list[0] ^ list[1]);
    for (int page = 0; page < pages; ++page) {
        const auto high = static_cast<unsigned char>(page >> 8);
        const auto low = static_cast<unsigned char>(page & 0xFF);
        list += static_cast<char>(high);
        list += static_cast<char>(low);
        sum ^= high ^ low;
        if (stopped())
            return {};
    }
    return list + static_cast<char>(sum);
}

} // namespace BootFrames
