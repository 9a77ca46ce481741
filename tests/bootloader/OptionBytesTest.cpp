// What the option bytes of each family say, from byte images laid out as the
// reference manuals give them.
#include "OptionBytes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::string bytes(std::initializer_list<int> values, size_t size = 16)
{
    std::string b(size, '\xFF');
    size_t i = 0;
    for (const int v : values)
        b[i++] = static_cast<char>(v);
    return b;
}

bool says(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

const Devices::DeviceInfo& chip(uint16_t id) { return *Devices::findDevice(id); }

TEST(OptionBytes, ReadOutLevelAndWriteProtectionOfEachFamily)
{
    struct Case {
        const char* name;
        uint16_t id;
        std::string image;
        std::vector<std::string> expected;
    };
    const std::string level0 = "read-out protection: level 0 (off)";
    const std::string level1 = "read-out protection: level 1 (on: reading, writing and erasing refused)";
    const std::string level2 = "read-out protection: level 2 (on for good: the bootloader is shut)";
    for (const Case& c : {
             // F4: USER, RDP, ..., nWRP (bits 0 and 3 cleared: sectors 0 and 3).
             Case{"F4 off", 0x413, bytes({0xEC, 0xAA, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF6, 0x0F}),
                  {level0, "write-protected sectors: 0, 3", "watchdog: software"}},
             Case{"F4 level 1", 0x413, bytes({0xEC, 0x55}), {level1}},
             Case{"F4 level 2", 0x413, bytes({0xEC, 0xCC}), {level2}},
             Case{"F7 hardware watchdog", 0x449, bytes({0xCC & 0xDF, 0xAA}, 32), {level0, "watchdog: hardware (always on)"}},
             // F1 takes only 0xA5 for off; WRP0 bit 1 cleared.
             Case{"F1 off", 0x410, bytes({0xA5, 0x5A, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFD, 0x02}),
                  {level0, "write-protected page groups (WRP bits): 1"}},
             Case{"F1 0xAA is on", 0x410, bytes({0xAA, 0x55}), {level1}},
             Case{"F0 0xAA is off", 0x440, bytes({0xAA, 0x55}), {level0}},
             // L4: FLASH_OPTR 0xFFEFF8AA (little-endian).
             Case{"L4 off", 0x415, bytes({0xAA, 0xF8, 0xEF, 0xFF}), {level0, "independent watchdog: software"}},
             Case{"L4 level 2", 0x415, bytes({0xCC, 0xF8, 0xEF, 0xFF}), {level2}},
             // L0/L1: words of a value and its complement; a set WRPROT bit protects.
             Case{"L0 sector 2", 0x417,
                  bytes({0xAA, 0x00, 0x55, 0xFF, 0x70, 0x80, 0x8F, 0xFF, 0x04, 0x00, 0xFB, 0xFF, 0x00, 0x00, 0xFF, 0xFF},
                        32),
                  {level0, "write-protected sectors (WRPROT bits): 2"}},
             Case{"H7 raw only", 0x450, bytes({}, 40), {"this family's option bytes are shown raw only"}},
         }) {
        SCOPED_TRACE(c.name);
        const auto lines = describeOptionBytes(chip(c.id), c.image);
        for (const std::string& line : c.expected)
            EXPECT_TRUE(says(lines, line)) << line << "\n" << ::testing::PrintToString(lines);
    }
}

} // namespace
