#include "ElfFile.h"

#include <gelf.h>
#include <libelf.h>

#include <algorithm>
#include <memory>

namespace ElfFile {

namespace {

ImageLoad refused(std::string reason)
{
    ImageLoad load;
    load.error = std::move(reason);
    return load;
}

struct ElfCloser {
    void operator()(Elf* e) const { elf_end(e); }
};

struct LoadSegment {
    size_t index;
    uint64_t address;
    uint64_t size;
};

} // namespace

ImageLoad ParseElfBytes(const std::string& bytes, uint32_t lowestAddress)
{
    if (elf_version(EV_CURRENT) == EV_NONE)
        return refused(std::string("the ELF library cannot start: ") + elf_errmsg(-1));
    // libelf reads the buffer in place; it is not changed.
    std::unique_ptr<Elf, ElfCloser> elf(elf_memory(const_cast<char*>(bytes.data()), bytes.size()));
    if (!elf || elf_kind(elf.get()) != ELF_K_ELF)
        return refused("not an ELF file");
    const char* ident = elf_getident(elf.get(), nullptr);
    if (!ident)
        return refused("not an ELF file");
    if (ident[EI_CLASS] != ELFCLASS32)
        return refused(ident[EI_CLASS] == ELFCLASS64 ? "a 64-bit ELF file: STM32 programs are 32-bit"
                                                     : "an ELF file of unknown class");
    if (ident[EI_DATA] != ELFDATA2LSB)
        return refused("a big-endian ELF file: STM32 programs are little-endian");
    GElf_Ehdr header;
    if (!gelf_getehdr(elf.get(), &header))
        return refused(std::string("the ELF header cannot be read: ") + elf_errmsg(-1));
    if (header.e_machine != EM_ARM)
        return refused("an ELF file for machine " + std::to_string(header.e_machine) + ", not ARM");
    if (header.e_type != ET_EXEC)
        return refused("an ELF file that is not an executable (an object file or a library?)");
    size_t count = 0;
    if (elf_getphdrnum(elf.get(), &count) != 0)
        return refused(std::string("the program headers cannot be read (truncated?): ") + elf_errmsg(-1));
    std::vector<ImagePiece> pieces;
    std::vector<LoadSegment> segments;
    for (size_t i = 0; i < count; ++i) {
        GElf_Phdr segment;
        if (!gelf_getphdr(elf.get(), static_cast<int>(i), &segment))
            return refused("program header " + std::to_string(i) + " cannot be read (truncated?)");
        // .bss and other segments without file bytes put nothing into flash.
        if (segment.p_type != PT_LOAD || segment.p_filesz == 0)
            continue;
        const std::string label = "segment " + std::to_string(i);
        if (segment.p_offset > bytes.size() || segment.p_filesz > bytes.size() - segment.p_offset)
            return refused(label + " runs past the end of the file (truncated?)");
        if (segment.p_paddr + segment.p_filesz > (uint64_t{1} << 32))
            return refused(label + " runs past the 32-bit address space");
        for (const LoadSegment& other : segments)
            if (segment.p_paddr < other.address + other.size && other.address < segment.p_paddr + segment.p_filesz)
                return refused(label + " overlaps segment " + std::to_string(other.index));
        segments.push_back({i, segment.p_paddr, segment.p_filesz});
        pieces.push_back({segment.p_paddr, bytes.substr(segment.p_offset, segment.p_filesz), label});
    }
    if (pieces.empty())
        return refused("the ELF file has no loadable bytes");
    return buildImage(std::move(pieces), lowestAddress);
}

ImageLoad LoadElfFile(const std::string& path, uint32_t lowestAddress)
{
    return loadImageFile(path, lowestAddress, ParseElfBytes);
}

} // namespace ElfFile
