#include "OptionBytes.h"

#include <cstdint>
#include <cstdio>

namespace {

uint8_t byteAt(const std::string& bytes, size_t i) { return static_cast<uint8_t>(bytes[i]); }

uint32_t little32(const std::string& bytes, size_t i)
{
    return byteAt(bytes, i) | byteAt(bytes, i + 1) << 8 | byteAt(bytes, i + 2) << 16 |
           static_cast<uint32_t>(byteAt(bytes, i + 3)) << 24;
}

// RDP as the newer families code it: 0xAA level 0, 0xCC level 2 (for good), else level 1.
std::string readoutLevel(uint8_t rdp, uint8_t unprotected = 0xAA)
{
    if (rdp == unprotected)
        return "read-out protection: level 0 (off)";
    if (rdp == 0xCC && unprotected == 0xAA)
        return "read-out protection: level 2 (on for good: the bootloader is shut)";
    return "read-out protection: level 1 (on: reading, writing and erasing refused)";
}

std::string onOff(bool set, const char* whenSet, const char* whenClear) { return set ? whenSet : whenClear; }

// The numbers of the bits that say "protected".
std::string protectedList(uint32_t bits, unsigned count, bool protectedWhenSet, const char* unit)
{
    std::string list;
    for (unsigned i = 0; i < count; ++i)
        if (((bits >> i) & 1u) == (protectedWhenSet ? 1u : 0u))
            list += (list.empty() ? "" : ", ") + std::to_string(i);
    return std::string("write-protected ") + unit + ": " + (list.empty() ? "none" : list);
}

// F0, F1, F3: byte pairs (value, complement) from 0x1FFFF800.
std::vector<std::string> f1Style(const Devices::DeviceInfo& chip, const std::string& b)
{
    // Only the F1 line takes 0xA5 for "off"; F0 and F3 take 0xAA and know level 2.
    constexpr uint32_t f1FlashSizeRegister = 0x1FFFF7E0;
    const uint8_t off = chip.flashSizeRegister == f1FlashSizeRegister ? 0xA5 : 0xAA;
    const uint8_t user = byteAt(b, 2);
    const uint32_t wrp = byteAt(b, 8) | byteAt(b, 10) << 8 | byteAt(b, 12) << 16 | static_cast<uint32_t>(byteAt(b, 14)) << 24;
    return {readoutLevel(byteAt(b, 0), off),
            protectedList(wrp, 32, false, "page groups (WRP bits)"),
            std::string("watchdog: ") + onOff(user & 0x01, "software", "hardware (always on)"),
            std::string("reset on stop: ") + onOff(user & 0x02, "no", "yes") + ", on standby: " +
                onOff(user & 0x04, "no", "yes")};
}

// F2, F4, F7: USER in byte 0, RDP in byte 1, nWRP in bytes 8 and 9 (bit clear: protected).
std::vector<std::string> f4Style(const std::string& b)
{
    const uint8_t user = byteAt(b, 0);
    const uint32_t nwrp = byteAt(b, 8) | (byteAt(b, 9) & 0x0F) << 8;
    static const char* const bor[] = {"level 3", "level 2", "level 1", "off"};
    return {readoutLevel(byteAt(b, 1)), protectedList(nwrp, 12, false, "sectors"),
            std::string("brown-out reset: ") + bor[(user >> 2) & 3],
            std::string("watchdog: ") + onOff(user & 0x20, "software", "hardware (always on)"),
            std::string("reset on stop: ") + onOff(user & 0x40, "no", "yes") + ", on standby: " +
                onOff(user & 0x80, "no", "yes")};
}

// L4, G0, G4, WB: the 32-bit FLASH_OPTR first.
std::vector<std::string> optrStyle(const std::string& b)
{
    const uint32_t optr = little32(b, 0);
    return {readoutLevel(static_cast<uint8_t>(optr)), "brown-out reset: level " + std::to_string((optr >> 8) & 7),
            std::string("independent watchdog: ") + onOff(optr & (1u << 16), "software", "hardware (always on)"),
            std::string("reset on stop: ") + onOff(optr & (1u << 12), "no", "yes") + ", on standby: " +
                onOff(optr & (1u << 13), "no", "yes"),
            "write protection: in the WRP area registers, not decoded here"};
}

// L0, L1: RDP and its complement in the first word, USER in the second, WRPROT from the third (bit set: protected).
std::vector<std::string> l0l1Style(const std::string& b)
{
    const uint8_t user = byteAt(b, 4);
    const uint32_t wrp = byteAt(b, 8) | byteAt(b, 9) << 8 | byteAt(b, 12) << 16 | static_cast<uint32_t>(byteAt(b, 13)) << 24;
    return {readoutLevel(byteAt(b, 0)), protectedList(wrp, 32, true, "sectors (WRPROT bits)"),
            std::string("watchdog: ") + onOff(user & 0x10, "software", "hardware (always on)"),
            std::string("reset on stop: ") + onOff(user & 0x20, "no", "yes") + ", on standby: " +
                onOff(user & 0x40, "no", "yes")};
}

} // namespace

std::vector<std::string> describeOptionBytes(const Devices::DeviceInfo& chip, const std::string& bytes)
{
    const uint32_t start = chip.optionBytes.start;
    if (start == 0x1FFFF800 && bytes.size() >= 16)
        return f1Style(chip, bytes);
    if ((start == 0x1FFFC000 || start == 0x1FFF0000) && bytes.size() >= 16)
        return f4Style(bytes);
    if ((start == 0x1FFF7800 || start == 0x1FFF8000) && bytes.size() >= 4)
        return optrStyle(bytes);
    if (start == 0x1FF80000 && bytes.size() >= 16)
        return l0l1Style(bytes);
    return {"this family's option bytes are shown raw only"};
}

std::vector<std::string> inconsistentOptionBytes(const Devices::DeviceInfo& chip, const std::string& bytes)
{
    std::vector<std::string> mismatched;
    if (chip.optionBytes.start != 0x1FFFF800 || bytes.size() < 16)
        return mismatched;
    static const char* const names[] = {"RDP", "USER", "Data0", "Data1", "WRP0", "WRP1", "WRP2", "WRP3"};
    for (size_t i = 0; i < 8; ++i) {
        const uint8_t value = byteAt(bytes, 2 * i);
        const uint8_t complement = byteAt(bytes, 2 * i + 1);
        if (complement == static_cast<uint8_t>(~value) || (value == 0xFF && complement == 0xFF))
            continue;
        char text[48];
        std::snprintf(text, sizeof text, "%s 0x%02X, complement 0x%02X", names[i], value, complement);
        mismatched.push_back(text);
    }
    return mismatched;
}
