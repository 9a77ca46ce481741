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

// Option bytes as a chip of id holds them, and the lines expected of them.
struct Case {
    const char* name;
    uint16_t id;
    std::string image;
    std::vector<std::string> expected;
};

TEST(OptionBytes, ReadOutLevelAndWriteProtectionOfEachFamily)
{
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
             // The same register laid out otherwise: WL's BOR_LEV sits above ESE (0xFFEF72AA);
             // G0 and C0 move the reset bits up one and have BOR_EN (0xDFFFE1AA, 0xFFFEC0AA).
             Case{"WL brown-out level 1", 0x497, bytes({0xAA, 0x72, 0xEF, 0xFF}, 128),
                  {"brown-out reset: level 1", "reset on stop: no, on standby: no"}},
             Case{"G0 factory setting", 0x460, bytes({0xAA, 0xE1, 0xFF, 0xDF}, 128),
                  {level0, "brown-out reset: level 0", "reset on stop: no, on standby: no"}},
             Case{"C0 brown-out off, reset on stop", 0x453, bytes({0xAA, 0xC0, 0xFE, 0xFF}, 128),
                  {"brown-out reset: off", "reset on stop: yes, on standby: no",
                   "independent watchdog: hardware (always on)"}},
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

// A byte whose stored complement does not match is not what the chip runs with; the
// families that store no complement (F4) have nothing to check.
TEST(OptionBytes, StoredComplementsThatDoNotMatchAreNamed)
{
    // L0/L1 words: the value's half-word, then its complement's (little-endian).
    const std::string l0Consistent =
        bytes({0xAA, 0x00, 0x55, 0xFF, 0x70, 0x80, 0x8F, 0x7F, 0x04, 0x00, 0xFB, 0xFF, 0x00, 0x00, 0xFF, 0xFF}, 32);
    for (const Case& c : {
             Case{"L0 every word matches", 0x417, l0Consistent, {}},
             Case{"L1 RDP's complement written wrong", 0x436,
                  bytes({0xAA, 0x00, 0x00, 0xFF, 0x70, 0x80, 0x8F, 0x7F, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF}, 32),
                  {"RDP 0x00AA, complement 0xFF00"}},
             Case{"L0 USER and the high WRPROT word", 0x457,
                  bytes({0xAA, 0x00, 0x55, 0xFF, 0x70, 0x80, 0x70, 0x80, 0x04, 0x00, 0xFB, 0xFF, 0x01, 0x00, 0x01, 0x00},
                        32),
                  {"USER 0x8070, complement 0x8070", "WRPROT[31:16] 0x0001, complement 0x0001"}},
             Case{"L1 erased words read 0", 0x416, std::string(32, '\0'), {}},
             Case{"L1 a word of all ones", 0x416, bytes({0xAA, 0x00, 0x55, 0xFF}, 32),
                  {"USER 0xFFFF, complement 0xFFFF", "WRPROT[15:0] 0xFFFF, complement 0xFFFF",
                   "WRPROT[31:16] 0xFFFF, complement 0xFFFF"}},
             Case{"F4 keeps no complement", 0x413, bytes({0xEC, 0xAA, 0x13, 0x55, 0, 0, 0, 0, 0xFF, 0x0F}), {}},
             Case{"F1 byte pairs", 0x410, bytes({0xA5, 0x5A, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFD, 0x00}),
                  {"WRP0 0xFD, complement 0x00"}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inconsistentOptionBytes(chip(c.id), c.image), c.expected);
    }
}

} // namespace
