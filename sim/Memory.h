#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Flash and RAM as the bootloader reaches them, and the chip's flash size register.
// Erased flash reads the erased value (0xFF unless the chip says otherwise) and a flash
// byte takes a new value only while it is erased, as real flash does.
class Memory {
public:
    static constexpr uint32_t FlashBase = 0x08000000;
    static constexpr uint32_t RamBase = 0x20000000;
    static constexpr uint32_t RamSize = 64 * 1024;

    // Flash of pages of these sizes, in address order, and ramSize bytes of RAM from ramStart.
    explicit Memory(const std::vector<uint32_t>& pageSizes, uint8_t erasedByte = 0xFF, uint32_t ramStart = RamBase,
                    uint32_t ramSize = RamSize);
    // flashSize / pageSize pages of one size.
    Memory(uint32_t flashSize, uint32_t pageSize);

    // A read-only 16-bit register at address holding the flash size in KB.
    void addFlashSizeRegister(uint32_t address);
    // The option byte area, read-only to READ MEMORY's writes; set again on each change.
    void setOptionBytes(uint32_t address, const std::string& bytes);
    // Read-only factory data (the unique id's words); bytes that continue an earlier
    // piece join it, so one read may take both.
    void addFactoryData(uint32_t address, const std::string& bytes);

    bool contains(uint32_t address) const { return locate(address, 1).has_value(); }
    bool inFlash(uint32_t address) const { return address >= FlashBase && address - FlashBase < FFlash.size(); }
    // count bytes from address; nothing unless all of them lie in one region.
    std::optional<std::string> read(uint32_t address, uint32_t count) const;
    // All or nothing: refused outside flash or RAM, or over programmed flash.
    bool write(uint32_t address, std::string_view bytes);
    uint32_t pageCount() const { return static_cast<uint32_t>(FPageStarts.size()); }
    void erasePage(uint32_t page);
    // The page that holds a flash address; nothing outside the flash.
    std::optional<uint32_t> pageAt(uint32_t address) const;

    std::vector<uint8_t>& flash() { return FFlash; }
    const std::vector<uint8_t>& flash() const { return FFlash; }
    uint32_t ramStart() const { return FRamStart; }
    std::vector<uint8_t>& ram() { return FRam; }
    const std::vector<uint8_t>& ram() const { return FRam; }

private:
    enum class Region { Flash, Ram, Register, Options, Factory };
    struct Place {
        Region region;
        size_t offset;
        size_t piece = 0; // of the factory data
    };
    struct FactoryPiece {
        uint32_t address;
        std::vector<uint8_t> bytes;
    };
    std::optional<Place> locate(uint32_t address, uint64_t count) const;
    std::vector<uint8_t>& bytesOf(const Place& place);
    const std::vector<uint8_t>& bytesOf(const Place& place) const;

    std::vector<uint8_t> FFlash;
    std::vector<uint8_t> FRam;
    uint32_t FRamStart = RamBase;
    std::vector<uint8_t> FRegister;
    uint32_t FRegisterAddress = 0;
    std::vector<uint8_t> FOptions;
    uint32_t FOptionsAddress = 0;
    std::vector<FactoryPiece> FFactory;
    std::vector<size_t> FPageStarts; // offset of each page in the flash
    uint8_t FErased = 0xFF;
};
