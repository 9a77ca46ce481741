// The device table's rows against the rules every STM32 obeys, and the pages a
// smaller part of a product id has.
#include "DeviceTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace {

using Devices::AddressRange;
using Devices::DeviceInfo;

bool overlap(const AddressRange& a, const AddressRange& b) { return a.start < b.end && b.start < a.end; }

std::string idText(const DeviceInfo& d)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%03X", d.productId);
    return text + std::string(" ") + std::string(d.name);
}

TEST(DeviceTable, EveryRowHoldsTogether)
{
    std::set<uint16_t> ids;
    for (const DeviceInfo& d : Devices::deviceTable()) {
        SCOPED_TRACE(idText(d));
        EXPECT_TRUE(ids.insert(d.productId).second) << "product id twice";
        EXPECT_FALSE(d.name.empty());

        EXPECT_EQ(d.flash.start, 0x08000000u);
        EXPECT_LT(d.flash.start, d.flash.end);
        uint64_t layoutBytes = 0;
        bool runsEnded = false;
        for (const Devices::PageRun& run : d.layout) {
            if (run.count == 0) {
                runsEnded = true;
                continue;
            }
            EXPECT_FALSE(runsEnded) << "a run after an empty one";
            EXPECT_EQ(run.size & (run.size - 1), 0u) << "page size " << run.size << " not a power of two";
            EXPECT_GE(run.size, 128u);
            EXPECT_EQ(run.size % d.programUnit, 0u) << "page size " << run.size << " not whole program units";
            EXPECT_GT(run.erase.typicalUs, 0u);
            EXPECT_LE(run.erase.typicalUs, run.erase.maxUs);
            layoutBytes += uint64_t{run.count} * run.size;
        }
        EXPECT_EQ(layoutBytes, d.flash.size()) << "pages do not add up to the flash";
        EXPECT_LE(d.massEraseTime.typicalUs, d.massEraseTime.maxUs);

        // SRAM lies in the Cortex-M SRAM region; nothing else lies over flash or SRAM.
        EXPECT_LT(d.ram.start, d.ram.end);
        EXPECT_GE(d.ram.start, 0x20000000u);
        EXPECT_LE(d.ram.end, 0x40000000u);
        for (const AddressRange& other : {d.systemMemory, d.optionBytes}) {
            EXPECT_LT(other.start, other.end);
            EXPECT_FALSE(overlap(other, d.flash));
            EXPECT_FALSE(overlap(other, d.ram));
        }
        EXPECT_FALSE(overlap(d.systemMemory, d.optionBytes));
        // The option bytes are read with one READ MEMORY, which carries 256 bytes at most.
        EXPECT_LE(d.optionBytes.size(), 256u);
        EXPECT_TRUE(d.programUnit >= 4 && (d.programUnit & (d.programUnit - 1)) == 0)
            << "program unit " << int(d.programUnit);
        EXPECT_TRUE(d.erasedByte == 0x00 || d.erasedByte == 0xFF);
        const AddressRange sizeRegister{d.flashSizeRegister, d.flashSizeRegister + 2};
        EXPECT_NE(d.flashSizeRegister, 0u);
        EXPECT_FALSE(overlap(sizeRegister, d.flash));
        EXPECT_FALSE(overlap(sizeRegister, d.ram));

        EXPECT_TRUE(d.eraseCommand == 0x43 || d.eraseCommand == 0x44);
        // 0x43 names a page in one byte: a chip that offers only it has 256 pages at most.
        if (d.eraseCommand == 0x43) {
            EXPECT_LE(Devices::pagesOf(d, d.flash.size()).size(), 256u);
        }
        EXPECT_GE(d.largestEraseList, 1u);
    }
}

TEST(DeviceTable, CoversTheCommonFamilies)
{
    for (const std::string family : {"STM32F0", "STM32F1", "STM32F2", "STM32F3", "STM32F4", "STM32F7", "STM32G0",
                                     "STM32G4", "STM32H7", "STM32L0", "STM32L1", "STM32L4", "STM32L5", "STM32U5",
                                     "STM32WB", "STM32WL", "STM32C0", "STM32H5", "STM32U0", "STM32WBA"}) {
        int rows = 0;
        for (const DeviceInfo& d : Devices::deviceTable())
            rows += d.name.substr(0, family.size()) == family;
        EXPECT_GT(rows, 0) << family;
    }
}

struct FamilySite {
    const char* family; // a name prefix
    Devices::Core core;
    Devices::UsartLayout layout;
};

// The check program reads its USART and watchdog where a row says: a row of the wrong
// layout or core makes it poll registers that are not there.
TEST(DeviceTable, ProgramSitesFollowTheirFamily)
{
    using Devices::Core;
    using Layout = Devices::UsartLayout;
    const FamilySite families[] = {
        {"STM32F0", Core::M0, Layout::InterruptStatus}, {"STM32F1", Core::M3, Layout::StatusData},
        {"STM32F2", Core::M3, Layout::StatusData},      {"STM32F3", Core::M4, Layout::InterruptStatus},
        {"STM32F4", Core::M4, Layout::StatusData},      {"STM32F7", Core::M7, Layout::InterruptStatus},
        {"STM32G0", Core::M0, Layout::InterruptStatus}, {"STM32G4", Core::M4, Layout::InterruptStatus},
        {"STM32H7", Core::M7, Layout::InterruptStatus}, {"STM32L0", Core::M0, Layout::InterruptStatus},
        {"STM32L1", Core::M3, Layout::StatusData},      {"STM32L4", Core::M4, Layout::InterruptStatus},
        {"STM32L5", Core::M33, Layout::InterruptStatus}, {"STM32U5", Core::M33, Layout::InterruptStatus},
        {"STM32WB", Core::M4, Layout::InterruptStatus}, {"STM32WL", Core::M4, Layout::InterruptStatus},
        {"STM32C0", Core::M0, Layout::InterruptStatus}, {"STM32H5", Core::M33, Layout::InterruptStatus},
        {"STM32U0", Core::M0, Layout::InterruptStatus},
        {"STM32WBA", Core::M33, Layout::InterruptStatus}, // after STM32WB: the last prefix that fits counts
    };
    for (const DeviceInfo& d : Devices::deviceTable()) {
        SCOPED_TRACE(idText(d));
        const FamilySite* family = nullptr;
        for (const FamilySite& f : families)
            if (d.name.starts_with(f.family))
                family = &f;
        ASSERT_NE(family, nullptr);
        const Devices::ProgramSite& site = d.programSite;
        EXPECT_EQ(site.core, family->core);
        EXPECT_EQ(site.usartLayout, family->layout);
        // 0: the bootloader's RAM use is unknown, and no program is loaded.
        if (site.bootloaderRamEnd != 0) {
            EXPECT_GT(site.bootloaderRamEnd, d.ram.start);
            EXPECT_LE(site.bootloaderRamEnd, d.ram.end);
            EXPECT_EQ(site.bootloaderRamEnd % 4, 0u);
        }
        // A USART's registers lie in a peripheral bus's 1 KB slot.
        EXPECT_NE(site.usarts[0], 0u);
        bool ended = false;
        for (const uint32_t usart : site.usarts) {
            ended = ended || usart == 0;
            if (usart != 0) {
                EXPECT_FALSE(ended) << "a USART after the list ended";
                EXPECT_EQ(usart % 0x400, 0u);
                EXPECT_GE(usart, 0x40000000u);
                EXPECT_LT(usart, 0x60000000u);
            }
        }
        EXPECT_EQ(site.watchdogKey % 0x400, 0u);
    }
}

struct PagesCase {
    uint16_t productId;
    uint32_t flashKb;
    size_t pages;         // 0: no such part
    uint32_t lastAddress; // of the last page
    uint32_t lastSize;
};

TEST(DeviceTable, SmallerPartsHaveTheFirstPages)
{
    const PagesCase cases[] = {
        {0x413, 1024, 12, 0x080E0000, 128 * 1024},
        {0x413, 512, 8, 0x08060000, 128 * 1024}, // the xE parts
        {0x413, 64, 4, 0x0800C000, 16 * 1024},
        {0x413, 20, 0, 0, 0},                    // ends inside sector 1
        {0x413, 2048, 0, 0, 0},                  // larger than any part of the id
        {0x419, 2048, 24, 0x081E0000, 128 * 1024},
        {0x410, 64, 64, 0x0800FC00, 1024},
        {0x417, 192, 0, 0, 0},
        {0x447, 192, 1536, 0x0802FF80, 128},
    };
    for (const PagesCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.productId) + " with " + std::to_string(c.flashKb) + " KB");
        const DeviceInfo* d = Devices::findDevice(c.productId);
        ASSERT_NE(d, nullptr);
        const auto pages = Devices::pagesOf(*d, c.flashKb * 1024);
        ASSERT_EQ(pages.size(), c.pages);
        if (pages.empty())
            continue;
        EXPECT_EQ(pages.front().address, 0x08000000u);
        EXPECT_EQ(pages.back().address, c.lastAddress);
        EXPECT_EQ(pages.back().size, c.lastSize);
        for (size_t i = 1; i < pages.size(); ++i)
            ASSERT_EQ(pages[i].address, pages[i - 1].address + pages[i - 1].size) << "gap before page " << i;
    }
}

// READ MEMORY reads the unique id's words where the table says; a word lying in flash,
// RAM or another register would give a board someone else's id.
TEST(DeviceTable, UniqueIdWordsLieApartFromEveryOtherArea)
{
    for (const DeviceInfo& d : Devices::deviceTable()) {
        SCOPED_TRACE(idText(d));
        std::set<uint32_t> words(d.uniqueIdWords.begin(), d.uniqueIdWords.end());
        EXPECT_EQ(words.size(), 3u) << "a word twice, or unknown";
        for (const uint32_t word : d.uniqueIdWords) {
            const AddressRange range{word, word + 4};
            EXPECT_EQ(word % 4, 0u);
            EXPECT_FALSE(overlap(range, d.ram));
            EXPECT_FALSE(overlap(range, d.optionBytes));
            EXPECT_FALSE(overlap(range, {d.flashSizeRegister, d.flashSizeRegister + 2}));
            EXPECT_FALSE(overlap(range, d.flash));
        }
        EXPECT_LT(d.uniqueIdWords[0], d.uniqueIdWords[1]);
        EXPECT_LT(d.uniqueIdWords[1], d.uniqueIdWords[2]);
    }
}

struct UniqueIdCase {
    uint16_t productId;
    std::array<uint32_t, 3> words;
};

TEST(DeviceTable, UniqueIdWordsAreThoseOfTheReferenceManuals)
{
    const UniqueIdCase cases[] = {
        {0x440, {0x1FFFF7AC, 0x1FFFF7B0, 0x1FFFF7B4}}, // F0
        {0x410, {0x1FFFF7E8, 0x1FFFF7EC, 0x1FFFF7F0}}, // F1
        {0x413, {0x1FFF7A10, 0x1FFF7A14, 0x1FFF7A18}}, // F4
        {0x452, {0x1FF07A10, 0x1FF07A14, 0x1FF07A18}}, // F72x
        {0x451, {0x1FF0F420, 0x1FF0F424, 0x1FF0F428}}, // F76x
        {0x460, {0x1FFF7590, 0x1FFF7594, 0x1FFF7598}}, // G0
        {0x450, {0x1FF1E800, 0x1FF1E804, 0x1FF1E808}}, // H74x
        {0x480, {0x08FFF800, 0x08FFF804, 0x08FFF808}}, // H7A3
        {0x417, {0x1FF80050, 0x1FF80054, 0x1FF80064}}, // L0: the third word apart
        {0x416, {0x1FF80050, 0x1FF80054, 0x1FF80064}}, // L1 category 1
        {0x437, {0x1FF800D0, 0x1FF800D4, 0x1FF800E4}}, // L1 categories 5 and 6
        {0x472, {0x0BFA0590, 0x0BFA0594, 0x0BFA0598}}, // L5
        {0x482, {0x0BFA0700, 0x0BFA0704, 0x0BFA0708}}, // U5
    };
    for (const UniqueIdCase& c : cases) {
        const DeviceInfo* d = Devices::findDevice(c.productId);
        ASSERT_NE(d, nullptr) << c.productId;
        EXPECT_EQ(d->uniqueIdWords, c.words) << idText(*d);
    }
}

TEST(DeviceTable, MassEraseTimeIsTheChipsOwnOrEveryPagesAddedUp)
{
    const DeviceInfo* f1 = Devices::findDevice(0x410);
    const DeviceInfo* f4 = Devices::findDevice(0x413);
    ASSERT_TRUE(f1 && f4);
    EXPECT_EQ(Devices::massEraseTime(*f1, Devices::pagesOf(*f1, 128 * 1024)).maxUs, 40'000u);
    // Four 16 KB, one 64 KB and seven 128 KB sectors of at most 0.5, 1.1 and 2 s.
    EXPECT_EQ(Devices::massEraseTime(*f4, Devices::pagesOf(*f4, 1024 * 1024)).maxUs, 17'100'000u);
    EXPECT_EQ(Devices::findDevice(0xFFF), nullptr);
}

} // namespace
