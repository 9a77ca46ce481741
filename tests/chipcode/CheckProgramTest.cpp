// The check program made ready for a chip: where it goes, what GO takes from it, and the
// parameter block it reads its USARTs and watchdog from.
#include "CheckProgram.h"
#include "CheckProgramImage.h"

#include <gtest/gtest.h>

namespace {

uint32_t wordAt(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    return value;
}

struct LoadCase {
    const char* name;
    uint16_t productId;
    uint32_t address;   // 0: no room for it
    uint32_t status, receive, transmit, control, enableBit, clear;
    std::vector<uint32_t> usarts;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class CheckProgramLoadFor : public testing::TestWithParam<LoadCase> {};

TEST_P(CheckProgramLoadFor, PutsItAboveTheBootloadersRamWithItsParameters)
{
    const LoadCase& c = GetParam();
    const Devices::DeviceInfo& chip = *Devices::findDevice(c.productId);
    const auto load = checkProgramFor(chip);
    if (c.address == 0) {
        EXPECT_FALSE(load.has_value());
        return;
    }
    ASSERT_TRUE(load.has_value());
    EXPECT_EQ(load->address, c.address);
    EXPECT_EQ(load->bytes.size() % 4, 0u) << "WRITE MEMORY writes whole words";
    EXPECT_LE(load->address + load->footprint, chip.ram.end);
    const std::string& b = load->bytes;
    // What GO takes: the stack at the top of the program's RAM, the entry in Thumb state.
    EXPECT_EQ(wordAt(b, 0x00), load->address + load->footprint);
    EXPECT_EQ(wordAt(b, 0x04), (load->address + wordAt(b, 0x08)) | 1u);
    EXPECT_LT(wordAt(b, 0x08), b.size());
    EXPECT_EQ(wordAt(b, 0x10), chip.programSite.watchdogKey);
    EXPECT_EQ(wordAt(b, 0x14), c.status);
    EXPECT_EQ(wordAt(b, 0x18), c.receive);
    EXPECT_EQ(wordAt(b, 0x1C), c.transmit);
    EXPECT_EQ(wordAt(b, 0x20), c.control);
    EXPECT_EQ(wordAt(b, 0x24), c.enableBit);
    EXPECT_EQ(wordAt(b, 0x28), c.clear);
    ASSERT_EQ(wordAt(b, 0x2C), c.usarts.size());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(wordAt(b, 0x30 + 4 * i), i < c.usarts.size() ? c.usarts[i] : 0u) << "USART " << i;
    // The code after the block is the image's own.
    const auto image = checkProgramImage();
    EXPECT_EQ(b.substr(0x40), std::string(image.begin() + 0x40, image.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Chips, CheckProgramLoadFor,
    testing::Values(
        LoadCase{"F407StatusData", 0x413, 0x20004000, 0x00, 0x04, 0x04, 0x0C, 1u << 13, 0, {0x40011000, 0x40004800}},
        LoadCase{"F103StatusData", 0x410, 0x20000800, 0x00, 0x04, 0x04, 0x0C, 1u << 13, 0, {0x40013800}},
        LoadCase{"L476InterruptStatus", 0x415, 0x20004000, 0x1C, 0x24, 0x28, 0x00, 1u << 0, 0x20,
                 {0x40013800, 0x40004400, 0x40004800}},
        LoadCase{"H743InAxiRam", 0x450, 0x24008000, 0x1C, 0x24, 0x28, 0x00, 1u << 0, 0x20,
                 {0x40011000, 0x40004400, 0x40004800}},
        // 2 KB of RAM, and 6 KB of which the bootloader takes all: no room.
        LoadCase{"L011TooSmall", 0x457, 0, 0, 0, 0, 0, 0, 0, {}},
        LoadCase{"F042TooSmall", 0x445, 0, 0, 0, 0, 0, 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
