#include "DeviceTable.h"

#include <algorithm>
#include <initializer_list>

namespace Devices {

namespace {

constexpr uint32_t KB = 1024;
constexpr uint32_t FlashBase = 0x08000000;
constexpr uint32_t SramBase = 0x20000000;

constexpr AddressRange flashOf(uint32_t kb) { return {FlashBase, FlashBase + kb * KB}; }
constexpr AddressRange sramOf(uint32_t kb, uint32_t base = SramBase) { return {base, base + kb * KB}; }

constexpr std::array<PageRun, MaxRuns> runs(std::initializer_list<PageRun> list)
{
    std::array<PageRun, MaxRuns> layout{};
    size_t i = 0;
    for (const PageRun& run : list)
        layout[i++] = run;
    return layout;
}

// Datasheet erase times, typical and maximum.
constexpr EraseTime olderFlashPage{20'000, 40'000};  // F0, F1, F3: 1 or 2 KB page, also their mass erase
constexpr EraseTime newerFlashPage{22'000, 24'500};  // G0, G4, L4, L5, WB, WL
constexpr EraseTime newerFlashMass{22'100, 25'000};
constexpr EraseTime lowPowerPage{3'200, 3'940};      // L0, L1: 128 or 256 byte page
constexpr EraseTime u5Page{1'500, 3'400};
constexpr EraseTime h7aSector{2'000, 4'000};         // 8 KB sector
// Sectors of F2, F4 and F7 at 32-bit parallelism (2.7 V to 3.6 V, as the bootloader runs them).
constexpr EraseTime sector16k{250'000, 500'000};
constexpr EraseTime sector32k{250'000, 500'000};
constexpr EraseTime sector64k{550'000, 1'100'000};
constexpr EraseTime sector128k{1'000'000, 2'000'000};
constexpr EraseTime sector256k{2'000'000, 4'000'000};
constexpr EraseTime h7Sector128k{1'100'000, 2'200'000};

// 16, 16, 16, 16, 64 KB and then 128 KB sectors: F2, F4, F72x/73x.
constexpr std::array<PageRun, MaxRuns> smallSectors(uint32_t large)
{
    return runs({{4, 16 * KB, sector16k}, {1, 64 * KB, sector64k}, {large, 128 * KB, sector128k}});
}
// Two banks of 12 such sectors, numbered 0 to 23.
constexpr std::array<PageRun, MaxRuns> smallSectorsDualBank()
{
    return runs({{4, 16 * KB, sector16k}, {1, 64 * KB, sector64k}, {7, 128 * KB, sector128k},
                 {4, 16 * KB, sector16k}, {1, 64 * KB, sector64k}, {7, 128 * KB, sector128k}});
}
// 32, 32, 32, 32, 128 KB and then 256 KB sectors: F74x/75x, F76x/77x in single-bank mode.
constexpr std::array<PageRun, MaxRuns> largeSectors(uint32_t large)
{
    return runs({{4, 32 * KB, sector32k}, {1, 128 * KB, sector128k}, {large, 256 * KB, sector256k}});
}
constexpr std::array<PageRun, MaxRuns> pages(uint32_t count, uint32_t size, EraseTime time)
{
    return runs({{count, size, time}});
}

// System memory and option bytes shared by a family.
constexpr AddressRange f1OptionBytes{0x1FFFF800, 0x1FFFF810};
constexpr AddressRange f4SystemMemory{0x1FFF0000, 0x1FFF7800};
constexpr AddressRange f4OptionBytes{0x1FFFC000, 0x1FFFC010};
constexpr AddressRange f7SystemMemory{0x1FF00000, 0x1FF0EDC0};
constexpr AddressRange f7OptionBytes{0x1FFF0000, 0x1FFF0020};
constexpr AddressRange g4l4SystemMemory{0x1FFF0000, 0x1FFF7000};
constexpr AddressRange l4OptionBytes{0x1FFF7800, 0x1FFF7810};
constexpr AddressRange g0OptionBytes{0x1FFF7800, 0x1FFF7880};
constexpr AddressRange l0l1SystemMemory{0x1FF00000, 0x1FF01000};
constexpr AddressRange l0l1OptionBytes{0x1FF80000, 0x1FF80020};
constexpr AddressRange h7SystemMemory{0x1FF00000, 0x1FF20000};
constexpr AddressRange h7OptionBytes{0x5200201C, 0x52002044}; // option registers of the flash interface
constexpr AddressRange l5u5SystemMemory{0x0BF90000, 0x0BFA0000};
constexpr AddressRange l5u5OptionBytes{0x40022040, 0x40022080}; // option registers of the flash interface
constexpr AddressRange c0OptionBytes{0x1FFF7800, 0x1FFF7880};  // RM0490 Rev 5: 128 bytes of the 2 KB page
constexpr AddressRange u0OptionBytes{0x40022020, 0x400220A8};  // RM0503: FLASH_OPTR to FLASH_OEMKEYSR
// H5: FLASH_OPTSR_CUR up to the bank 1 registers. The option registers run on to 0x200, more
// than one READ MEMORY (256 bytes) takes.
constexpr AddressRange h5OptionBytes{0x40022050, 0x40022100};
constexpr AddressRange h7rsOptionBytes{0x52002200, 0x52002270}; // RM0477: FLASH_NVSR to FLASH_OBW2SRP
constexpr AddressRange wbaSystemMemory{0x0BF88000, 0x0BF90000};

constexpr uint32_t f0f3FlashSize = 0x1FFFF7CC;
constexpr uint32_t f1FlashSize = 0x1FFFF7E0;
constexpr uint32_t f2f4FlashSize = 0x1FFF7A22;
constexpr uint32_t g0g4l4FlashSize = 0x1FFF75E0;
constexpr uint32_t l0FlashSize = 0x1FF8007C;
constexpr uint32_t l1SmallFlashSize = 0x1FF8004C; // categories 1 and 2
constexpr uint32_t l1LargeFlashSize = 0x1FF800CC; // categories 3 to 6
constexpr uint32_t h7FlashSize = 0x1FF1E880;
constexpr uint32_t c0FlashSize = 0x1FFF75A0;
constexpr uint32_t h5h7rsFlashSize = 0x08FFF80C;

// The 96-bit unique device id, as each family's reference manual places it.
constexpr std::array<uint32_t, 3> idInARow(uint32_t base) { return {base, base + 4, base + 8}; }
// L0 and L1: the third word lies 0x14 past the first, other factory data between.
constexpr std::array<uint32_t, 3> idWithGap(uint32_t base) { return {base, base + 4, base + 0x14}; }
constexpr auto f0f3UniqueId = idInARow(0x1FFFF7AC);    // RM0091, RM0313, RM0316, RM0364, RM0365, RM0366
constexpr auto f1UniqueId = idInARow(0x1FFFF7E8);      // RM0008, RM0041
constexpr auto f2f4UniqueId = idInARow(0x1FFF7A10);    // RM0033, RM0090, RM0368, RM0383, RM0390, RM0401, RM0402, RM0430
constexpr auto f72xUniqueId = idInARow(0x1FF07A10);    // RM0431
constexpr auto f74xUniqueId = idInARow(0x1FF0F420);    // RM0385, RM0410
constexpr auto g0g4l4UniqueId = idInARow(0x1FFF7590);  // RM0444, RM0440, RM0351, RM0394, RM0432, RM0434, RM0453
constexpr auto h7UniqueId = idInARow(0x1FF1E800);      // RM0433, RM0468
constexpr auto h7abUniqueId = idInARow(0x08FFF800);    // RM0455
constexpr auto l0UniqueId = idWithGap(0x1FF80050);     // RM0367, RM0376, RM0377
constexpr auto l1SmallUniqueId = idWithGap(0x1FF80050); // RM0038, categories 1 and 2
constexpr auto l1LargeUniqueId = idWithGap(0x1FF800D0); // RM0038, categories 3 to 6
constexpr auto l5UniqueId = idInARow(0x0BFA0590);      // RM0438
constexpr auto u5UniqueId = idInARow(0x0BFA0700);      // RM0456
constexpr auto c0UniqueId = idInARow(0x1FFF7550);      // RM0490 Rev 5
constexpr auto h5h7rsUniqueId = idInARow(0x08FFF800);  // RM0481, RM0492, RM0477
constexpr auto wbaUniqueId = idInARow(0x0BF90700);     // RM0493

// Where a program the host loads runs (the check program): above the RAM the ROM
// bootloader uses, which AN2606 gives per family (the ends below are rounded up from
// it), on the USARTs the bootloader listens on.
constexpr uint32_t usart1Low = 0x40013800;  // USART1 on APB2 of F0, F1, F3, G0, G4, L0, L1, L4, L5, U5, WB, WL
constexpr uint32_t usart1High = 0x40011000; // USART1 on APB2 of F2, F4, F7, H7
constexpr uint32_t usart2 = 0x40004400;
constexpr uint32_t usart3 = 0x40004800;
using Usarts = std::array<uint32_t, 4>;
constexpr Usarts usart1Only{usart1Low};
constexpr Usarts usart1LowAnd2{usart1Low, usart2};
constexpr Usarts usart1Low2And3{usart1Low, usart2, usart3};
constexpr Usarts usart2Only{usart2};
constexpr Usarts usart1HighAnd2{usart1High, usart2};
constexpr Usarts usart1HighAnd3{usart1High, usart3};
constexpr Usarts usart1High2And3{usart1High, usart2, usart3};

constexpr ProgramSite srSite(uint32_t bootloaderRamEnd, Core core, Usarts usarts)
{
    return {bootloaderRamEnd, core, UsartLayout::StatusData, usarts};
}
constexpr ProgramSite isrSite(uint32_t bootloaderRamEnd, Core core, Usarts usarts)
{
    return {bootloaderRamEnd, core, UsartLayout::InterruptStatus, usarts};
}
constexpr ProgramSite f0Site(uint32_t bootloaderRamEnd, Usarts usarts) { return isrSite(bootloaderRamEnd, Core::M0, usarts); }
constexpr ProgramSite f1Site(uint32_t bootloaderRamEnd, Usarts usarts) { return srSite(bootloaderRamEnd, Core::M3, usarts); }
constexpr ProgramSite f4Site(Usarts usarts) { return srSite(0x20004000, Core::M4, usarts); }
constexpr ProgramSite l1Site = srSite(0x20001000, Core::M3, usart1LowAnd2);
constexpr ProgramSite l4Site = isrSite(0x20004000, Core::M4, usart1Low2And3);
// H7: the RAM of the table is its AXI SRAM; the key register is IWDG1's.
constexpr ProgramSite h7Site{0x24008000, Core::M7, UsartLayout::InterruptStatus, usart1High2And3, 0x58004800};
// Rows whose bootloader's own RAM use was not taken from AN2606 leave it unknown (0): the
// check program is not loaded into their RAM rather than over the bootloader's data.
constexpr ProgramSite unknownRamSite(Core core, Usarts usarts, uint32_t watchdogKey = 0x40003000)
{
    return {0, core, UsartLayout::InterruptStatus, usarts, watchdogKey};
}

// The flash controllers the flasher drives (chipcode/flasher.c), from the reference
// manuals' flash chapters: the access control register's cache bits are switched off and
// reset so that reads of flash see what was just programmed. Rows with two banks of
// pages, whose page numbers restart in the second, are left to the ROM bootloader.
constexpr uint32_t olderFlashInterface = 0x40022000; // FPEC of F0, F1, F3; C0, G0, G4, L4 alike
constexpr uint32_t f2f4f7FlashInterface = 0x40023C00;
constexpr FlashController f0f1f3Controller{FlashStyle::F0F1F3, olderFlashInterface};
// ICEN, DCEN; ICRST, DCRST.
constexpr FlashController f2f4Controller{FlashStyle::F2F4F7, f2f4f7FlashInterface, 3u << 9, 3u << 11};
// ARTEN; ARTRST.
constexpr FlashController f7Controller{FlashStyle::F2F4F7, f2f4f7FlashInterface, 1u << 9, 1u << 11};
// ICEN; ICRST.
constexpr FlashController g0Controller{FlashStyle::C0G0G4L4, olderFlashInterface, 1u << 9, 1u << 11};
constexpr FlashController g4l4Controller{FlashStyle::C0G0G4L4, olderFlashInterface, 3u << 9, 3u << 11};

const DeviceInfo table[] = {
    // C0 (RM0490 Rev 5)
    {.productId = 0x443, .name = "STM32C011", .flash = flashOf(32), .layout = pages(16, 2 * KB, newerFlashPage),
     .ram = sramOf(6), .systemMemory = {0x1FFF0000, 0x1FFF1800}, .optionBytes = c0OptionBytes,
     .flashSizeRegister = c0FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8, .uniqueIdWords = c0UniqueId,
     .programSite = unknownRamSite(Core::M0, usart1Only)},
    {.productId = 0x453, .name = "STM32C031", .flash = flashOf(32), .layout = pages(16, 2 * KB, newerFlashPage),
     .ram = sramOf(12), .systemMemory = {0x1FFF0000, 0x1FFF1800}, .optionBytes = c0OptionBytes,
     .flashSizeRegister = c0FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8, .uniqueIdWords = c0UniqueId,
     .programSite = unknownRamSite(Core::M0, usart1Only)},
    {.productId = 0x44C, .name = "STM32C051", .flash = flashOf(64), .layout = pages(32, 2 * KB, newerFlashPage),
     .ram = sramOf(12), .systemMemory = {0x1FFF0000, 0x1FFF3000}, .optionBytes = c0OptionBytes,
     .flashSizeRegister = c0FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8, .uniqueIdWords = c0UniqueId,
     .programSite = unknownRamSite(Core::M0, usart1Only)},
    {.productId = 0x493, .name = "STM32C071", .flash = flashOf(128), .layout = pages(64, 2 * KB, newerFlashPage),
     .ram = sramOf(24), .systemMemory = {0x1FFF0000, 0x1FFF7000}, .optionBytes = c0OptionBytes,
     .flashSizeRegister = c0FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8, .uniqueIdWords = c0UniqueId,
     .programSite = unknownRamSite(Core::M0, usart1Only)},
    {.productId = 0x44D, .name = "STM32C091/C092", .flash = flashOf(256), .layout = pages(128, 2 * KB, newerFlashPage),
     .ram = sramOf(36), .systemMemory = {0x1FFF0000, 0x1FFF4000}, .optionBytes = c0OptionBytes,
     .flashSizeRegister = c0FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8, .uniqueIdWords = c0UniqueId,
     .programSite = unknownRamSite(Core::M0, usart1Only)},
    // F0
    {.productId = 0x440, .name = "STM32F030x8/F05x", .flash = flashOf(64), .layout = pages(64, KB, olderFlashPage),
     .ram = sramOf(8), .systemMemory = {0x1FFFEC00, 0x1FFFF800}, .optionBytes = f1OptionBytes,
     .flashSizeRegister = f0f3FlashSize, .massEraseTime = olderFlashPage, .uniqueIdWords = f0f3UniqueId,
     .flashController = f0f1f3Controller, .programSite = f0Site(0x20000800, usart1Only)},
    {.productId = 0x444, .name = "STM32F030x4/x6/F03x", .flash = flashOf(32), .layout = pages(32, KB, olderFlashPage),
     .ram = sramOf(4), .systemMemory = {0x1FFFEC00, 0x1FFFF800}, .optionBytes = f1OptionBytes,
     .flashSizeRegister = f0f3FlashSize, .massEraseTime = olderFlashPage, .uniqueIdWords = f0f3UniqueId,
     .flashController = f0f1f3Controller, .programSite = f0Site(0x20000800, usart1Only)},
    {.productId = 0x445, .name = "STM32F04x/F070x6", .flash = flashOf(32), .layout = pages(32, KB, olderFlashPage),
     .ram = sramOf(6), .systemMemory = {0x1FFFC400, 0x1FFFF800}, .optionBytes = f1OptionBytes,
     .flashSizeRegister = f0f3FlashSize, .massEraseTime = olderFlashPage, .uniqueIdWords = f0f3UniqueId,
     .flashController = f0f1f3Controller, .programSite = f0Site(0x20001800, usart1LowAnd2)},
    {.productId = 0x448, .name = "STM32F070xB/F071/F072", .flash = flashOf(128),
     .layout = pages(64, 2 * KB, olderFlashPage), .ram = sramOf(16), .systemMemory = {0x1FFFC800, 0x1FFFF800},
     .optionBytes = f1OptionBytes, .flashSizeRegister = f0f3FlashSize, .massEraseTime = olderFlashPage,
     .uniqueIdWords = f0f3UniqueId,
     .flashController = f0f1f3Controller, .programSite = f0Site(0x20001800, usart1LowAnd2)},
    {.productId = 0x442, .name = "STM32F030xC/F09x", .flash = flashOf(256),
     .layout = pages(128, 2 * KB, olderFlashPage), .ram = sramOf(32), .systemMemory = {0x1FFFD800, 0x1FFFF800},
     .optionBytes = f1OptionBytes, .flashSizeRegister = f0f3FlashSize, .massEraseTime = olderFlashPage,
     .uniqueIdWords = f0f3UniqueId,
     .flashController = f0f1f3Controller, .programSite = f0Site(0x20001800, usart1LowAnd2)},
    // F1: the bootloader offers the plain ERASE 0x43, except on the XL-density line.
    {.productId = 0x412, .name = "STM32F10x low-density", .flash = flashOf(32),
     .layout = pages(32, KB, olderFlashPage), .ram = sramOf(10), .systemMemory = {0x1FFFF000, 0x1FFFF800},
     .optionBytes = f1OptionBytes, .flashSizeRegister = f1FlashSize, .eraseCommand = 0x43,
     .massEraseTime = olderFlashPage, .uniqueIdWords = f1UniqueId,
     .flashController = f0f1f3Controller, .programSite = f1Site(0x20000800, usart1Only)},
    {.productId = 0x410, .name = "STM32F10x medium-density", .flash = flashOf(128),
     .layout = pages(128, KB, olderFlashPage), .ram = sramOf(20), .systemMemory = {0x1FFFF000, 0x1FFFF800},
     .optionBytes = f1OptionBytes, .flashSizeRegister = f1FlashSize, .eraseCommand = 0x43,
     .massEraseTime = olderFlashPage, .uniqueIdWords = f1UniqueId,
     .flashController = f0f1f3Controller, .programSite = f1Site(0x20000800, usart1Only)},
    {.productId = 0x414, .name = "STM32F10x high-density", .flash = flashOf(512),
     .layout = pages(256, 2 * KB, olderFlashPage), .ram = sramOf(64), .systemMemory = {0x1FFFF000, 0x1FFFF800},
     .optionBytes = f1OptionBytes, .flashSizeRegister = f1FlashSize, .eraseCommand = 0x43,
     .massEraseTime = olderFlashPage, .uniqueIdWords = f1UniqueId,
     .flashController = f0f1f3Controller, .programSite = f1Site(0x20000800, usart1Only)},
    {.productId = 0x420, .name = "STM32F100 medium-density value line", .flash = flashOf(128),
     .layout = pages(128, KB, olderFlashPage), .ram = sramOf(8), .systemMemory = {0x1FFFF000, 0x1FFFF800},
     .optionBytes = f1OptionBytes, .flashSizeRegister = f1FlashSize, .eraseCommand = 0x43,
     .massEraseTime = olderFlashPage, .uniqueIdWords = f1UniqueId,
     .flashController = f0f1f3Controller, .programSite = f1Site(0x20000800, usart1Only)},
    {.productId = 0x428, .name = "STM32F100 high-density value line", .flash = flashOf(512),
     .layout = pages(256, 2 * KB, olderFlashPage), .ram = sramOf(32), .systemMemory = {0x1FFFF000, 0x1FFFF800},
     .optionBytes = f1OptionBytes, .flashSizeRegister = f1FlashSize, .eraseCommand = 0x43,
     .massEraseTime = olderFlashPage, .uniqueIdWords = f1UniqueId,
     .flashController = f0f1f3Controller, .programSite = f1Site(0x20000800, usart1Only)},
    {.productId = 0x418, .name = "STM32F105/F107 connectivity line", .flash = flashOf(256),
     .layout = pages(128, 2 * KB, olderFlashPage), .ram = sramOf(64), .systemMemory = {0x1FFFB000, 0x1FFFF800},
     .optionBytes = f1OptionBytes, .flashSizeRegister = f1FlashSize, .eraseCommand = 0x43,
     .massEraseTime = olderFlashPage, .uniqueIdWords = f1UniqueId,
     .flashController = f0f1f3Controller, .programSite = f1Site(0x20001000, usart1LowAnd2)},
    {.productId = 0x430, .name = "STM32F10x XL-density", .flash = flashOf(1024),
     .layout = pages(512, 2 * KB, olderFlashPage), .ram = sramOf(96), .systemMemory = {0x1FFFE000, 0x1FFFF800},
     .optionBytes = f1OptionBytes, .flashSizeRegister = f1FlashSize, .massEraseTime = olderFlashPage,
     .uniqueIdWords = f1UniqueId,
     .programSite = f1Site(0x20000800, usart1Only)},
    // F2
    {.productId = 0x411, .name = "STM32F2xx", .flash = flashOf(1024), .layout = smallSectors(7), .ram = sramOf(128),
     .systemMemory = f4SystemMemory, .optionBytes = f4OptionBytes, .flashSizeRegister = f2f4FlashSize,
     .uniqueIdWords = f2f4UniqueId,
     .flashController = f2f4Controller, .programSite = srSite(0x20002000, Core::M3, usart1HighAnd3)},
    // F3
    {.productId = 0x439, .name = "STM32F301x6/x8/F302x6/x8/F318", .flash = flashOf(64),
     .layout = pages(32, 2 * KB, olderFlashPage), .ram = sramOf(16), .systemMemory = {0x1FFFD800, 0x1FFFF800},
     .optionBytes = f1OptionBytes, .flashSizeRegister = f0f3FlashSize, .massEraseTime = olderFlashPage,
     .uniqueIdWords = f0f3UniqueId,
     .flashController = f0f1f3Controller, .programSite = isrSite(0x20001800, Core::M4, usart1LowAnd2)},
    {.productId = 0x438, .name = "STM32F303x4/x6/x8/F334/F328", .flash = flashOf(64),
     .layout = pages(32, 2 * KB, olderFlashPage), .ram = sramOf(12), .systemMemory = {0x1FFFD800, 0x1FFFF800},
     .optionBytes = f1OptionBytes, .flashSizeRegister = f0f3FlashSize, .massEraseTime = olderFlashPage,
     .uniqueIdWords = f0f3UniqueId,
     .flashController = f0f1f3Controller, .programSite = isrSite(0x20001800, Core::M4, usart1LowAnd2)},
    {.productId = 0x422, .name = "STM32F302xB/xC/F303xB/xC/F358", .flash = flashOf(256),
     .layout = pages(128, 2 * KB, olderFlashPage), .ram = sramOf(40), .systemMemory = {0x1FFFD800, 0x1FFFF800},
     .optionBytes = f1OptionBytes, .flashSizeRegister = f0f3FlashSize, .massEraseTime = olderFlashPage,
     .uniqueIdWords = f0f3UniqueId,
     .flashController = f0f1f3Controller, .programSite = isrSite(0x20001800, Core::M4, usart1LowAnd2)},
    {.productId = 0x446, .name = "STM32F302xD/xE/F303xD/xE/F398", .flash = flashOf(512),
     .layout = pages(256, 2 * KB, olderFlashPage), .ram = sramOf(64), .systemMemory = {0x1FFFD800, 0x1FFFF800},
     .optionBytes = f1OptionBytes, .flashSizeRegister = f0f3FlashSize, .massEraseTime = olderFlashPage,
     .uniqueIdWords = f0f3UniqueId,
     .flashController = f0f1f3Controller, .programSite = isrSite(0x20001800, Core::M4, usart1LowAnd2)},
    {.productId = 0x432, .name = "STM32F373/F378", .flash = flashOf(256), .layout = pages(128, 2 * KB, olderFlashPage),
     .ram = sramOf(32), .systemMemory = {0x1FFFD800, 0x1FFFF800}, .optionBytes = f1OptionBytes,
     .flashSizeRegister = f0f3FlashSize, .massEraseTime = olderFlashPage, .uniqueIdWords = f0f3UniqueId,
     .flashController = f0f1f3Controller, .programSite = isrSite(0x20001800, Core::M4, usart1LowAnd2)},
    // F4
    {.productId = 0x413, .name = "STM32F405/F407/F415/F417", .flash = flashOf(1024), .layout = smallSectors(7),
     .ram = sramOf(128), .systemMemory = f4SystemMemory, .optionBytes = f4OptionBytes,
     .flashSizeRegister = f2f4FlashSize, .uniqueIdWords = f2f4UniqueId,
     .flashController = f2f4Controller, .programSite = f4Site(usart1HighAnd3)},
    {.productId = 0x419, .name = "STM32F42x/F43x", .flash = flashOf(2048), .layout = smallSectorsDualBank(),
     .ram = sramOf(192), .systemMemory = f4SystemMemory, .optionBytes = f4OptionBytes,
     .flashSizeRegister = f2f4FlashSize, .uniqueIdWords = f2f4UniqueId,
     .flashController = f2f4Controller, .programSite = f4Site(usart1HighAnd3)},
    {.productId = 0x423, .name = "STM32F401xB/xC", .flash = flashOf(256), .layout = smallSectors(1), .ram = sramOf(64),
     .systemMemory = f4SystemMemory, .optionBytes = f4OptionBytes, .flashSizeRegister = f2f4FlashSize,
     .uniqueIdWords = f2f4UniqueId,
     .flashController = f2f4Controller, .programSite = f4Site(usart1HighAnd2)},
    {.productId = 0x433, .name = "STM32F401xD/xE", .flash = flashOf(512), .layout = smallSectors(3), .ram = sramOf(96),
     .systemMemory = f4SystemMemory, .optionBytes = f4OptionBytes, .flashSizeRegister = f2f4FlashSize,
     .uniqueIdWords = f2f4UniqueId,
     .flashController = f2f4Controller, .programSite = f4Site(usart1HighAnd2)},
    {.productId = 0x458, .name = "STM32F410", .flash = flashOf(128), .layout = smallSectors(0), .ram = sramOf(32),
     .systemMemory = f4SystemMemory, .optionBytes = f4OptionBytes, .flashSizeRegister = f2f4FlashSize,
     .uniqueIdWords = f2f4UniqueId,
     .flashController = f2f4Controller, .programSite = f4Site(usart1HighAnd2)},
    {.productId = 0x431, .name = "STM32F411xC/xE", .flash = flashOf(512), .layout = smallSectors(3), .ram = sramOf(128),
     .systemMemory = f4SystemMemory, .optionBytes = f4OptionBytes, .flashSizeRegister = f2f4FlashSize,
     .uniqueIdWords = f2f4UniqueId,
     .flashController = f2f4Controller, .programSite = f4Site(usart1HighAnd2)},
    {.productId = 0x441, .name = "STM32F412", .flash = flashOf(1024), .layout = smallSectors(7), .ram = sramOf(256),
     .systemMemory = f4SystemMemory, .optionBytes = f4OptionBytes, .flashSizeRegister = f2f4FlashSize,
     .uniqueIdWords = f2f4UniqueId,
     .flashController = f2f4Controller, .programSite = f4Site(usart1High2And3)},
    {.productId = 0x463, .name = "STM32F413/F423", .flash = flashOf(1536), .layout = smallSectors(11),
     .ram = sramOf(320), .systemMemory = f4SystemMemory, .optionBytes = f4OptionBytes,
     .flashSizeRegister = f2f4FlashSize, .uniqueIdWords = f2f4UniqueId,
     .flashController = f2f4Controller, .programSite = f4Site(usart1High2And3)},
    {.productId = 0x421, .name = "STM32F446", .flash = flashOf(512), .layout = smallSectors(3), .ram = sramOf(128),
     .systemMemory = f4SystemMemory, .optionBytes = f4OptionBytes, .flashSizeRegister = f2f4FlashSize,
     .uniqueIdWords = f2f4UniqueId,
     .flashController = f2f4Controller, .programSite = f4Site(usart1HighAnd3)},
    {.productId = 0x434, .name = "STM32F469/F479", .flash = flashOf(2048), .layout = smallSectorsDualBank(),
     .ram = sramOf(320), .systemMemory = f4SystemMemory, .optionBytes = f4OptionBytes,
     .flashSizeRegister = f2f4FlashSize, .uniqueIdWords = f2f4UniqueId,
     .flashController = f2f4Controller, .programSite = f4Site(usart1HighAnd3)},
    // F7
    {.productId = 0x452, .name = "STM32F72x/F73x", .flash = flashOf(512), .layout = smallSectors(3),
     .ram = sramOf(256), .systemMemory = f7SystemMemory, .optionBytes = f7OptionBytes,
     .flashSizeRegister = 0x1FF07A22, .uniqueIdWords = f72xUniqueId,
     .flashController = f7Controller, .programSite = isrSite(0x20008000, Core::M7, usart1HighAnd3)},
    {.productId = 0x449, .name = "STM32F74x/F75x", .flash = flashOf(1024), .layout = largeSectors(3),
     .ram = sramOf(320), .systemMemory = f7SystemMemory, .optionBytes = f7OptionBytes,
     .flashSizeRegister = 0x1FF0F442, .uniqueIdWords = f74xUniqueId,
     .flashController = f7Controller, .programSite = isrSite(0x20008000, Core::M7, usart1HighAnd3)},
    {.productId = 0x451, .name = "STM32F76x/F77x", .flash = flashOf(2048), .layout = largeSectors(7),
     .ram = sramOf(512), .systemMemory = f7SystemMemory, .optionBytes = f7OptionBytes,
     .flashSizeRegister = 0x1FF0F442, .uniqueIdWords = f74xUniqueId,
     .flashController = f7Controller, .programSite = isrSite(0x20008000, Core::M7, usart1HighAnd3)},
    // G0
    {.productId = 0x466, .name = "STM32G03x/G04x", .flash = flashOf(64), .layout = pages(32, 2 * KB, newerFlashPage),
     .ram = sramOf(8), .systemMemory = {0x1FFF0000, 0x1FFF2000}, .optionBytes = g0OptionBytes,
     .flashSizeRegister = g0g4l4FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8,
     .uniqueIdWords = g0g4l4UniqueId,
     .flashController = g0Controller, .programSite = isrSite(0x20001000, Core::M0, usart1LowAnd2)},
    {.productId = 0x456, .name = "STM32G05x/G061", .flash = flashOf(64), .layout = pages(32, 2 * KB, newerFlashPage),
     .ram = sramOf(18), .systemMemory = {0x1FFF0000, 0x1FFF2000}, .optionBytes = g0OptionBytes,
     .flashSizeRegister = g0g4l4FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8,
     .uniqueIdWords = g0g4l4UniqueId,
     .flashController = g0Controller, .programSite = isrSite(0x20001000, Core::M0, usart1LowAnd2)},
    {.productId = 0x460, .name = "STM32G07x/G08x", .flash = flashOf(128), .layout = pages(64, 2 * KB, newerFlashPage),
     .ram = sramOf(36), .systemMemory = g4l4SystemMemory, .optionBytes = g0OptionBytes,
     .flashSizeRegister = g0g4l4FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8,
     .uniqueIdWords = g0g4l4UniqueId,
     .flashController = g0Controller, .programSite = isrSite(0x20003000, Core::M0, usart1LowAnd2)},
    {.productId = 0x467, .name = "STM32G0B1/G0C1", .flash = flashOf(512), .layout = pages(256, 2 * KB, newerFlashPage),
     .ram = sramOf(144), .systemMemory = g4l4SystemMemory, .optionBytes = g0OptionBytes,
     .flashSizeRegister = g0g4l4FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8,
     .uniqueIdWords = g0g4l4UniqueId,
     .programSite = isrSite(0x20003000, Core::M0, usart1LowAnd2)},
    // G4 (category 3 in its default dual-bank mode of 2 KB pages)
    {.productId = 0x468, .name = "STM32G431/G441", .flash = flashOf(128), .layout = pages(64, 2 * KB, newerFlashPage),
     .ram = sramOf(22), .systemMemory = g4l4SystemMemory, .optionBytes = l4OptionBytes,
     .flashSizeRegister = g0g4l4FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8,
     .uniqueIdWords = g0g4l4UniqueId,
     .flashController = g4l4Controller, .programSite = isrSite(0x20004000, Core::M4, usart1Low2And3)},
    {.productId = 0x469, .name = "STM32G47x/G48x", .flash = flashOf(512), .layout = pages(256, 2 * KB, newerFlashPage),
     .ram = sramOf(96), .systemMemory = g4l4SystemMemory, .optionBytes = l4OptionBytes,
     .flashSizeRegister = g0g4l4FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8,
     .uniqueIdWords = g0g4l4UniqueId,
     .programSite = isrSite(0x20004000, Core::M4, usart1Low2And3)},
    {.productId = 0x479, .name = "STM32G491/G4A1", .flash = flashOf(512), .layout = pages(256, 2 * KB, newerFlashPage),
     .ram = sramOf(96), .systemMemory = g4l4SystemMemory, .optionBytes = l4OptionBytes,
     .flashSizeRegister = g0g4l4FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8,
     .uniqueIdWords = g0g4l4UniqueId,
     .flashController = g4l4Controller, .programSite = isrSite(0x20004000, Core::M4, usart1Low2And3)},
    // H5 (RM0481, RM0492; addresses from ST's CMSIS headers v1.3.0): 8 KB sectors written a
    // quad-word at a time; a dual-bank part numbers bank 2's sectors on from bank 1's, as the U5
    // rows do. Sector erase times as the H7A3's 8 KB sectors.
    {.productId = 0x474, .name = "STM32H503", .flash = flashOf(128), .layout = pages(16, 8 * KB, h7aSector),
     .ram = sramOf(32), .systemMemory = {0x0BF80000, 0x0BF90000}, .optionBytes = h5OptionBytes,
     .flashSizeRegister = h5h7rsFlashSize, .programUnit = 16, .uniqueIdWords = h5h7rsUniqueId,
     .programSite = unknownRamSite(Core::M33, usart1Only)},
    {.productId = 0x478, .name = "STM32H523/H533", .flash = flashOf(512), .layout = pages(64, 8 * KB, h7aSector),
     .ram = sramOf(272), .systemMemory = {0x0BF80000, 0x0BFA0000}, .optionBytes = h5OptionBytes,
     .flashSizeRegister = h5h7rsFlashSize, .programUnit = 16, .uniqueIdWords = h5h7rsUniqueId,
     .programSite = unknownRamSite(Core::M33, usart1Only)},
    {.productId = 0x484, .name = "STM32H562/H563/H573", .flash = flashOf(2048),
     .layout = pages(256, 8 * KB, h7aSector), .ram = sramOf(640), .systemMemory = {0x0BF80000, 0x0BFA0000},
     .optionBytes = h5OptionBytes, .flashSizeRegister = h5h7rsFlashSize, .programUnit = 16,
     .uniqueIdWords = h5h7rsUniqueId,
     .programSite = unknownRamSite(Core::M33, usart1Only)},
    // H7
    {.productId = 0x450, .name = "STM32H74x/H75x", .flash = flashOf(2048), .layout = pages(16, 128 * KB, h7Sector128k),
     .ram = sramOf(512, 0x24000000), .systemMemory = h7SystemMemory, .optionBytes = h7OptionBytes,
     .flashSizeRegister = h7FlashSize, .programUnit = 32, .uniqueIdWords = h7UniqueId,
     .programSite = h7Site},
    {.productId = 0x483, .name = "STM32H72x/H73x", .flash = flashOf(1024), .layout = pages(8, 128 * KB, h7Sector128k),
     .ram = sramOf(320, 0x24000000), .systemMemory = h7SystemMemory, .optionBytes = h7OptionBytes,
     .flashSizeRegister = h7FlashSize, .programUnit = 32, .uniqueIdWords = h7UniqueId,
     .programSite = h7Site},
    {.productId = 0x480, .name = "STM32H7A3/H7B0/H7B3", .flash = flashOf(2048), .layout = pages(256, 8 * KB, h7aSector),
     .ram = sramOf(1024, 0x24000000), .systemMemory = {0x1FF00000, 0x1FF14000}, .optionBytes = h7OptionBytes,
     .flashSizeRegister = 0x08FFF80C, .programUnit = 16, .uniqueIdWords = h7abUniqueId,
     .programSite = h7Site},
    // H7R/H7S (RM0477; CMSIS headers v1.1.0): 64 KB of boot flash in 8 KB sectors; the RAM is
    // the AXI SRAM, USART1 sits on APB2 at 0x42001000 and the key register is IWDG's on APB4.
    {.productId = 0x485, .name = "STM32H7R3/H7R7/H7S3/H7S7", .flash = flashOf(64),
     .layout = pages(8, 8 * KB, h7aSector), .ram = sramOf(456, 0x24000000), .systemMemory = h7SystemMemory,
     .optionBytes = h7rsOptionBytes, .flashSizeRegister = h5h7rsFlashSize, .programUnit = 16,
     .uniqueIdWords = h5h7rsUniqueId,
     .programSite = unknownRamSite(Core::M7, {0x42001000}, 0x58004800)},
    // L0 and L1: their bootloaders refuse a mass erase, and their erased flash reads 0x00.
    {.productId = 0x457, .name = "STM32L01x/L02x", .flash = flashOf(16), .layout = pages(128, 128, lowPowerPage),
     .ram = sramOf(2), .systemMemory = l0l1SystemMemory, .optionBytes = l0l1OptionBytes,
     .flashSizeRegister = l0FlashSize, .massErase = false, .erasedByte = 0x00, .uniqueIdWords = l0UniqueId,
     .programSite = isrSite(0x20000800, Core::M0, usart2Only)},
    {.productId = 0x425, .name = "STM32L031/L041", .flash = flashOf(32), .layout = pages(256, 128, lowPowerPage),
     .ram = sramOf(8), .systemMemory = l0l1SystemMemory, .optionBytes = l0l1OptionBytes,
     .flashSizeRegister = l0FlashSize, .massErase = false, .erasedByte = 0x00, .uniqueIdWords = l0UniqueId,
     .programSite = isrSite(0x20001000, Core::M0, usart2Only)},
    {.productId = 0x417, .name = "STM32L05x/L06x", .flash = flashOf(64), .layout = pages(512, 128, lowPowerPage),
     .ram = sramOf(8), .systemMemory = l0l1SystemMemory, .optionBytes = l0l1OptionBytes,
     .flashSizeRegister = l0FlashSize, .massErase = false, .erasedByte = 0x00, .uniqueIdWords = l0UniqueId,
     .programSite = isrSite(0x20001000, Core::M0, usart1LowAnd2)},
    {.productId = 0x447, .name = "STM32L07x/L08x", .flash = flashOf(192), .layout = pages(1536, 128, lowPowerPage),
     .ram = sramOf(20), .systemMemory = {0x1FF00000, 0x1FF02000}, .optionBytes = l0l1OptionBytes,
     .flashSizeRegister = l0FlashSize, .massErase = false, .erasedByte = 0x00, .uniqueIdWords = l0UniqueId,
     .programSite = isrSite(0x20001000, Core::M0, usart1LowAnd2)},
    {.productId = 0x416, .name = "STM32L1xx category 1", .flash = flashOf(128), .layout = pages(512, 256, lowPowerPage),
     .ram = sramOf(16), .systemMemory = l0l1SystemMemory, .optionBytes = l0l1OptionBytes,
     .flashSizeRegister = l1SmallFlashSize, .massErase = false, .erasedByte = 0x00, .uniqueIdWords = l1SmallUniqueId,
     .programSite = l1Site},
    {.productId = 0x429, .name = "STM32L1xx category 2", .flash = flashOf(128), .layout = pages(512, 256, lowPowerPage),
     .ram = sramOf(32), .systemMemory = l0l1SystemMemory, .optionBytes = l0l1OptionBytes,
     .flashSizeRegister = l1SmallFlashSize, .massErase = false, .erasedByte = 0x00, .uniqueIdWords = l1SmallUniqueId,
     .programSite = l1Site},
    {.productId = 0x427, .name = "STM32L1xx category 3", .flash = flashOf(256), .layout = pages(1024, 256, lowPowerPage),
     .ram = sramOf(32), .systemMemory = l0l1SystemMemory, .optionBytes = l0l1OptionBytes,
     .flashSizeRegister = l1LargeFlashSize, .massErase = false, .erasedByte = 0x00, .uniqueIdWords = l1LargeUniqueId,
     .programSite = l1Site},
    {.productId = 0x436, .name = "STM32L1xx category 4", .flash = flashOf(384), .layout = pages(1536, 256, lowPowerPage),
     .ram = sramOf(48), .systemMemory = l0l1SystemMemory, .optionBytes = l0l1OptionBytes,
     .flashSizeRegister = l1LargeFlashSize, .massErase = false, .erasedByte = 0x00, .flashSizeCodesKb = {384, 256},
     .uniqueIdWords = l1LargeUniqueId,
     .programSite = l1Site},
    {.productId = 0x437, .name = "STM32L1xx categories 5 and 6", .flash = flashOf(512),
     .layout = pages(2048, 256, lowPowerPage), .ram = sramOf(80), .systemMemory = l0l1SystemMemory,
     .optionBytes = l0l1OptionBytes, .flashSizeRegister = l1LargeFlashSize, .massErase = false, .erasedByte = 0x00,
     .uniqueIdWords = l1LargeUniqueId,
     .programSite = l1Site},
    // L4
    {.productId = 0x464, .name = "STM32L41x/L42x", .flash = flashOf(128), .layout = pages(64, 2 * KB, newerFlashPage),
     .ram = sramOf(32), .systemMemory = g4l4SystemMemory, .optionBytes = l4OptionBytes,
     .flashSizeRegister = g0g4l4FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8,
     .uniqueIdWords = g0g4l4UniqueId,
     .flashController = g4l4Controller, .programSite = l4Site},
    {.productId = 0x435, .name = "STM32L43x/L44x", .flash = flashOf(256), .layout = pages(128, 2 * KB, newerFlashPage),
     .ram = sramOf(48), .systemMemory = g4l4SystemMemory, .optionBytes = l4OptionBytes,
     .flashSizeRegister = g0g4l4FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8,
     .uniqueIdWords = g0g4l4UniqueId,
     .flashController = g4l4Controller, .programSite = l4Site},
    {.productId = 0x462, .name = "STM32L45x/L46x", .flash = flashOf(512), .layout = pages(256, 2 * KB, newerFlashPage),
     .ram = sramOf(128), .systemMemory = g4l4SystemMemory, .optionBytes = l4OptionBytes,
     .flashSizeRegister = g0g4l4FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8,
     .uniqueIdWords = g0g4l4UniqueId,
     .flashController = g4l4Controller, .programSite = l4Site},
    {.productId = 0x415, .name = "STM32L47x/L48x", .flash = flashOf(1024), .layout = pages(512, 2 * KB, newerFlashPage),
     .ram = sramOf(96), .systemMemory = g4l4SystemMemory, .optionBytes = l4OptionBytes,
     .flashSizeRegister = g0g4l4FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8,
     .uniqueIdWords = g0g4l4UniqueId,
     .programSite = l4Site},
    {.productId = 0x461, .name = "STM32L496/L4A6", .flash = flashOf(1024), .layout = pages(512, 2 * KB, newerFlashPage),
     .ram = sramOf(256), .systemMemory = g4l4SystemMemory, .optionBytes = l4OptionBytes,
     .flashSizeRegister = g0g4l4FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8,
     .uniqueIdWords = g0g4l4UniqueId,
     .programSite = l4Site},
    {.productId = 0x470, .name = "STM32L4R/L4S", .flash = flashOf(2048), .layout = pages(512, 4 * KB, newerFlashPage),
     .ram = sramOf(192), .systemMemory = g4l4SystemMemory, .optionBytes = l4OptionBytes,
     .flashSizeRegister = g0g4l4FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8,
     .uniqueIdWords = g0g4l4UniqueId,
     .programSite = l4Site},
    {.productId = 0x471, .name = "STM32L4P5/L4Q5", .flash = flashOf(1024), .layout = pages(256, 4 * KB, newerFlashPage),
     .ram = sramOf(320), .systemMemory = g4l4SystemMemory, .optionBytes = l4OptionBytes, // RM0432, CMSIS v1.7.4
     .flashSizeRegister = g0g4l4FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8,
     .uniqueIdWords = g0g4l4UniqueId,
     .programSite = unknownRamSite(Core::M4, usart1Low2And3)},
    // L5 (dual-bank mode of 2 KB pages, its default)
    {.productId = 0x472, .name = "STM32L552/L562", .flash = flashOf(512), .layout = pages(256, 2 * KB, newerFlashPage),
     .ram = sramOf(192), .systemMemory = l5u5SystemMemory, .optionBytes = l5u5OptionBytes,
     .flashSizeRegister = 0x0BFA05E0, .massEraseTime = newerFlashMass, .programUnit = 8, .uniqueIdWords = l5UniqueId,
     .programSite = isrSite(0x20004000, Core::M33, usart1Low2And3)},
    // U0 (RM0503; CMSIS headers of Sep 2024): the option bytes are read from the flash
    // interface's option registers, as ST's bootloader application for the U083 reads them.
    {.productId = 0x459, .name = "STM32U031", .flash = flashOf(64), .layout = pages(32, 2 * KB, newerFlashPage),
     .ram = sramOf(12), .systemMemory = {0x1FFF0000, 0x1FFF6800}, .optionBytes = u0OptionBytes,
     .flashSizeRegister = 0x1FFF3EA0, .massEraseTime = newerFlashMass, .programUnit = 8,
     .uniqueIdWords = idInARow(0x1FFF3E50),
     .programSite = unknownRamSite(Core::M0, usart1Only)},
    {.productId = 0x489, .name = "STM32U073/U083", .flash = flashOf(256), .layout = pages(128, 2 * KB, newerFlashPage),
     .ram = sramOf(40), .systemMemory = {0x1FFF0000, 0x1FFF6800}, .optionBytes = u0OptionBytes,
     .flashSizeRegister = 0x1FFF6EA0, .massEraseTime = newerFlashMass, .programUnit = 8,
     .uniqueIdWords = idInARow(0x1FFF6E50),
     .programSite = unknownRamSite(Core::M0, usart1Only)},
    // U5
    {.productId = 0x455, .name = "STM32U535/U545", .flash = flashOf(512), .layout = pages(64, 8 * KB, u5Page),
     .ram = sramOf(192), .systemMemory = l5u5SystemMemory, .optionBytes = l5u5OptionBytes,
     .flashSizeRegister = 0x0BFA07A0, .programUnit = 16, .uniqueIdWords = u5UniqueId,
     .programSite = isrSite(0x20008000, Core::M33, usart1Low2And3)},
    {.productId = 0x482, .name = "STM32U575/U585", .flash = flashOf(2048), .layout = pages(256, 8 * KB, u5Page),
     .ram = sramOf(768), .systemMemory = l5u5SystemMemory, .optionBytes = l5u5OptionBytes,
     .flashSizeRegister = 0x0BFA07A0, .programUnit = 16, .uniqueIdWords = u5UniqueId,
     .programSite = isrSite(0x20008000, Core::M33, usart1Low2And3)},
    {.productId = 0x481, .name = "STM32U59x/U5Ax", .flash = flashOf(4096), .layout = pages(512, 8 * KB, u5Page),
     .ram = sramOf(2496), .systemMemory = l5u5SystemMemory, .optionBytes = l5u5OptionBytes,
     .flashSizeRegister = 0x0BFA07A0, .programUnit = 16, .uniqueIdWords = u5UniqueId,
     .programSite = isrSite(0x20008000, Core::M33, usart1Low2And3)},
    {.productId = 0x476, .name = "STM32U5F7/U5F9/U5G7/U5G9", .flash = flashOf(4096), // RM0456 Rev 6
     .layout = pages(512, 8 * KB, u5Page), .ram = sramOf(3008), .systemMemory = l5u5SystemMemory,
     .optionBytes = l5u5OptionBytes, .flashSizeRegister = 0x0BFA07A0, .programUnit = 16, .uniqueIdWords = u5UniqueId,
     .programSite = unknownRamSite(Core::M33, usart1Low2And3)},
    // WB, WL
    {.productId = 0x495, .name = "STM32WB35/WB55", .flash = flashOf(1024), .layout = pages(256, 4 * KB, newerFlashPage),
     .ram = sramOf(192), .systemMemory = g4l4SystemMemory, .optionBytes = {0x1FFF8000, 0x1FFF8080},
     .flashSizeRegister = g0g4l4FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8,
     .uniqueIdWords = g0g4l4UniqueId,
     .programSite = isrSite(0x20004000, Core::M4, usart1Only)},
    {.productId = 0x497, .name = "STM32WLE5/WL55", .flash = flashOf(256), .layout = pages(128, 2 * KB, newerFlashPage),
     .ram = sramOf(64), .systemMemory = {0x1FFF0000, 0x1FFF4000}, .optionBytes = g0OptionBytes,
     .flashSizeRegister = g0g4l4FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8,
     .uniqueIdWords = g0g4l4UniqueId,
     .programSite = isrSite(0x20004000, Core::M4, usart1LowAnd2)},
    {.productId = 0x494, .name = "STM32WB10/WB15", .flash = flashOf(320), .layout = pages(160, 2 * KB, newerFlashPage),
     .ram = sramOf(12), .systemMemory = g4l4SystemMemory, .optionBytes = g0OptionBytes, // RM0473, CMSIS v1.12.2
     .flashSizeRegister = g0g4l4FlashSize, .massEraseTime = newerFlashMass, .programUnit = 8,
     .uniqueIdWords = g0g4l4UniqueId,
     .programSite = unknownRamSite(Core::M4, usart1Only)},
    // WBA (RM0493; CMSIS headers v1.4.0): U5-like flash of 8 KB pages written a quad-word at a time.
    {.productId = 0x492, .name = "STM32WBA52/WBA54/WBA55", .flash = flashOf(1024), .layout = pages(128, 8 * KB, u5Page),
     .ram = sramOf(128), .systemMemory = wbaSystemMemory, .optionBytes = l5u5OptionBytes,
     .flashSizeRegister = 0x0BF907A0, .programUnit = 16, .uniqueIdWords = wbaUniqueId,
     .programSite = unknownRamSite(Core::M33, usart1Only)},
};

} // namespace

std::span<const DeviceInfo> deviceTable() { return table; }

const DeviceInfo* findDevice(uint16_t productId)
{
    const auto found =
        std::find_if(std::begin(table), std::end(table), [&](const DeviceInfo& d) { return d.productId == productId; });
    return found == std::end(table) ? nullptr : &*found;
}

std::vector<Page> pagesOf(const DeviceInfo& device, uint32_t flashSize)
{
    std::vector<Page> result;
    uint64_t address = device.flash.start;
    const uint64_t end = uint64_t{device.flash.start} + flashSize;
    for (const PageRun& run : device.layout)
        for (uint32_t i = 0; i < run.count && address < end; ++i) {
            result.push_back({static_cast<uint32_t>(address), run.size, run.erase});
            address += run.size;
        }
    if (address != end || flashSize == 0)
        return {};
    return result;
}

EraseTime massEraseTime(const DeviceInfo& device, const std::vector<Page>& pages)
{
    if (device.massEraseTime.maxUs != 0)
        return device.massEraseTime;
    EraseTime sum;
    for (const Page& page : pages) {
        sum.typicalUs += page.erase.typicalUs;
        sum.maxUs += page.erase.maxUs;
    }
    return sum;
}

} // namespace Devices
