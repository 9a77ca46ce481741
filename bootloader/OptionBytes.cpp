#include "OptionBytes.h"

#include "LittleEndian.h"

#include <cstdint>
#include <cstdio>
#include <iterator>

namespace {

uint8_t byteAt(const std::string& bytes, size_t i) { return static_cast<uint8_t>(bytes[i]); }

uint32_t little32(const std::string& bytes, size_t i) { return littleEndian32(bytes.data() + i); }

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

// L4, G4, WB, WL, G0, C0: the 32-bit FLASH_OPTR first. L4 and G4 keep BOR_LEV in bits 10:8
// (RM0351, RM0440); WB and WL in bits 11:9, above ESE (RM0434, RM0453); G0 and C0 have BOR_EN
// at bit 8, BORR_LEV in bits 10:9 and the reset bits one higher (RM0444, RM0490). The rows tell
// them apart: G0 and C0 are the M0+ parts; WB and WL keep a 128-byte area or one at 0x1FFF8000.
std::vector<std::string> optrStyle(const Devices::DeviceInfo& chip, const std::string& b)
{
    const uint32_t optr = little32(b, 0);
    const bool g0Layout = chip.programSite.core == Devices::Core::M0;
    const bool wbLayout = !g0Layout && (chip.optionBytes.start == 0x1FFF8000 || chip.optionBytes.size() > 16);
    std::string bor = "brown-out reset: level " + std::to_string((optr >> (wbLayout ? 9 : 8)) & 7);
    if (g0Layout)
        bor = optr & (1u << 8) ? "brown-out reset: level " + std::to_string((optr >> 9) & 3) : "brown-out reset: off";
    const unsigned stop = g0Layout ? 13 : 12;
    return {readoutLevel(static_cast<uint8_t>(optr)), bor,
            std::string("independent watchdog: ") + onOff(optr & (1u << 16), "software", "hardware (always on)"),
            std::string("reset on stop: ") + onOff(optr & (1u << stop), "no", "yes") + ", on standby: " +
                onOff(optr & (1u << (stop + 1)), "no", "yes"),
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

// L0, L1: each 32-bit word holds its option in the low half-word and the complement in the
// high one (RM0377, RM0367, RM0038). Only the words every part of both families has, and the
// decoding reads, are checked. An erased word reads 0, as their erased flash does.
std::vector<std::string> inconsistentL0L1(const std::string& bytes)
{
    static const char* const names[] = {"RDP", "USER", "WRPROT[15:0]", "WRPROT[31:16]"};
    std::vector<std::string> mismatched;
    for (size_t i = 0; i < std::size(names) && 4 * i + 4 <= bytes.size(); ++i) {
        const uint32_t word = little32(bytes, 4 * i);
        const uint16_t value = static_cast<uint16_t>(word);
        const uint16_t complement = static_cast<uint16_t>(word >> 16);
        if (complement == static_cast<uint16_t>(~value) || word == 0)
            continue;
        char text[48];
        std::snprintf(text, sizeof text, "%s 0x%04X, complement 0x%04X", names[i], value, complement);
        mismatched.push_back(text);
    }
    return mismatched;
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
        return optrStyle(chip, bytes);
    if (start == 0x1FF80000 && bytes.size() >= 16)
        return l0l1Style(bytes);
    return {"this family's option bytes are shown raw only"};
}

std::vector<std::string> inconsistentOptionBytes(const Devices::DeviceInfo& chip, const std::string& bytes)
{
    if (chip.optionBytes.start == 0x1FF80000)
        return inconsistentL0L1(bytes);
    // F2 and F4 keep no complement where READ MEMORY sees it (RM0033, RM0090): their upper
    // half-words are reserved.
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
