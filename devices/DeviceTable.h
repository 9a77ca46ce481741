#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Facts about the STM32 chips, one row per product id (the GET ID value), as ST's
// reference manuals, datasheets and AN2606 give them. Data only: the engine plans
// its erases from it and the simulator shapes its flash from it, each with code of
// its own.
namespace Devices {

// Time to erase one page or sector (or the whole flash), from the datasheet's
// flash characteristics, in microseconds.
struct EraseTime {
    uint32_t typicalUs = 0;
    uint32_t maxUs = 0;
};

// A run of pages or sectors of one size, in address order.
struct PageRun {
    uint32_t count = 0;
    uint32_t size = 0; // bytes
    EraseTime erase;
};

// Half-open: end is one past the last byte.
struct AddressRange {
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t size() const { return end - start; }
};

constexpr size_t MaxRuns = 6;

enum class Core : uint8_t { M0, M3, M4, M7, M33 }; // M0 stands for M0+ too

// Where a USART keeps the registers a program on the chip uses. Both keep RXNE, TC and
// TXE at bits 5, 6 and 7 of their status register.
enum class UsartLayout : uint8_t {
    StatusData,      // SR 0x00, DR 0x04, CR1 0x0C with UE at bit 13: F1, F2, F4, L1
    InterruptStatus, // CR1 0x00 with UE at bit 0, ISR 0x1C, ICR 0x20, RDR 0x24, TDR 0x28: the others
};

// What a program the host loads into the chip's RAM and starts with GO needs to know.
struct ProgramSite {
    uint32_t bootloaderRamEnd = 0; // the ROM bootloader uses RAM from ram.start up to here; 0: unknown
    Core core = Core::M4;
    UsartLayout usartLayout = UsartLayout::StatusData;
    std::array<uint32_t, 4> usarts{}; // base addresses of the USARTs the bootloader listens on; 0 ends the list
    uint32_t watchdogKey = 0x40003000; // the independent watchdog's key register
};

// How flash is erased and programmed through its controller, for a program on the chip.
enum class FlashStyle : uint8_t {
    None,     // left to the ROM bootloader
    F0F1F3,   // KEYR 0x04, SR 0x0C, CR 0x10, AR 0x14; pages by address; halfwords
    F2F4F7,   // KEYR 0x04, SR 0x0C, CR 0x10; sectors by number; halfwords (x16)
    C0G0G4L4, // KEYR 0x08, SR 0x10, CR 0x14; pages by number; double words
};
struct FlashController {
    FlashStyle style = FlashStyle::None;
    uint32_t registers = 0;    // the controller's base; its access control register first
    uint32_t cacheEnables = 0; // that register's cache enable bits
    uint32_t cacheResets = 0;  // and its cache reset bits
};

struct DeviceInfo {
    uint16_t productId = 0;
    std::string_view name;
    AddressRange flash;                   // the largest flash this product id comes with
    std::array<PageRun, MaxRuns> layout{}; // pages or sectors as the erase commands number them
    AddressRange ram;                     // SRAM the bootloader can reach
    AddressRange systemMemory;            // the ROM bootloader itself
    AddressRange optionBytes;
    uint32_t flashSizeRegister = 0;       // 16-bit flash size in KB; 0 when there is none
    uint8_t eraseCommand = 0x44;          // the erase command the bootloader's GET lists
    bool massErase = true;                // the bootloader accepts a mass (global) erase
    uint16_t largestEraseList = 256;      // pages one erase command may name
    EraseTime massEraseTime{};            // zero: the sum of every page's time
    uint8_t programUnit = 4;              // WRITE MEMORY addresses and lengths are whole multiples of it
    uint8_t erasedByte = 0xFF;            // what erased flash reads
    // Non-zero: the flash size register holds a code, 0 or 1, for these sizes in KB.
    std::array<uint16_t, 2> flashSizeCodesKb{};
    // Where the 96-bit unique device id's words lie: bits 31:0, 63:32, 95:64. Most
    // families keep them in a row; L0 and L1 keep the third word apart. Zero: unknown.
    std::array<uint32_t, 3> uniqueIdWords{};
    FlashController flashController{};
    ProgramSite programSite;
};

// One page or sector at its address.
struct Page {
    uint32_t address = 0;
    uint32_t size = 0;
    EraseTime erase;
};

std::span<const DeviceInfo> deviceTable();
const DeviceInfo* findDevice(uint16_t productId);

// The pages of a chip of this id that has flashSize bytes of flash (parts of one id
// differ in size; the smaller ones have the first pages). Empty when flashSize is
// not a whole number of pages from the start, or larger than the id's flash.
std::vector<Page> pagesOf(const DeviceInfo& device, uint32_t flashSize);

// Typical and longest time of a mass erase of the chip with these pages.
EraseTime massEraseTime(const DeviceInfo& device, const std::vector<Page>& pages);

} // namespace Devices
