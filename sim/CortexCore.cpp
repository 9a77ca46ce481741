#include "CortexCore.h"

#include <stdexcept>
#include <unicorn/unicorn.h>

namespace {

constexpr uint64_t pageSize = 0x1000;

uint64_t pagesFor(uint64_t bytes) { return (bytes + pageSize - 1) / pageSize * pageSize; }

void check(uc_err error, const char* what)
{
    if (error != UC_ERR_OK)
        throw std::runtime_error(std::string("emulated core: ") + what + ": " + uc_strerror(error));
}

int modelOf(Devices::Core core)
{
    switch (core) {
    case Devices::Core::M0: return UC_CPU_ARM_CORTEX_M0;
    case Devices::Core::M3: return UC_CPU_ARM_CORTEX_M3;
    case Devices::Core::M4: return UC_CPU_ARM_CORTEX_M4;
    case Devices::Core::M7: return UC_CPU_ARM_CORTEX_M7;
    case Devices::Core::M33: break;
    }
    return UC_CPU_ARM_CORTEX_M33;
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// Unicorn 2.0.1 keeps the bitmap it makes of a page where code and written data lie
// together (as they do in a program's RAM) past uc_close: the library's leak, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:tb_invalidate_phys_page_fast_arm\n"; }
#endif

CortexCore::CortexCore(Devices::Core core)
{
    check(uc_open(UC_ARCH_ARM, static_cast<uc_mode>(UC_MODE_THUMB | UC_MODE_MCLASS), &FUc), "open");
    check(uc_ctl_set_cpu_model(FUc, modelOf(core)), "cpu model");
    uc_hook hook;
    check(uc_hook_add(FUc, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(&CortexCore::blockHook), this, 1, 0),
          "block hook");
}

CortexCore::~CortexCore() { uc_close(FUc); }

void CortexCore::mapMemory(uint32_t address, std::string_view bytes, bool writable)
{
    const uint32_t permissions = UC_PROT_READ | UC_PROT_EXEC | (writable ? UC_PROT_WRITE : 0);
    check(uc_mem_map(FUc, address, pagesFor(bytes.size()), permissions), "map memory");
    check(uc_mem_write(FUc, address, bytes.data(), bytes.size()), "fill memory");
}

std::string CortexCore::readMemory(uint32_t address, size_t count) const
{
    std::string bytes(count, '\0');
    check(uc_mem_read(FUc, address, bytes.data(), count), "read memory");
    return bytes;
}

void CortexCore::mapRegisters(uint32_t page, ReadRegister read, WriteRegister write)
{
    RegisterPage& registers = FPages.emplace_back(RegisterPage{page, std::move(read), std::move(write)});
    check(uc_mmio_map(FUc, page, pageSize, &CortexCore::readHook, &registers, &CortexCore::writeHook, &registers),
          "map registers");
}

uint64_t CortexCore::readHook(uc_struct*, uint64_t offset, unsigned size, void* page)
{
    const auto& registers = *static_cast<RegisterPage*>(page);
    const uint32_t address = registers.page + static_cast<uint32_t>(offset);
    const uint32_t word = registers.read(address & ~3u);
    const uint64_t part = word >> (8 * (address & 3));
    return size >= 4 ? part : part & ((uint64_t{1} << (8 * size)) - 1);
}

void CortexCore::writeHook(uc_struct*, uint64_t offset, unsigned, uint64_t value, void* page)
{
    const auto& registers = *static_cast<RegisterPage*>(page);
    const uint32_t address = registers.page + static_cast<uint32_t>(offset);
    registers.write(address & ~3u, static_cast<uint32_t>(value << (8 * (address & 3))));
}

void CortexCore::mapDevice(uint32_t address, uint32_t size, ReadAccess read, WriteAccess write)
{
    Device& device = FDevices.emplace_back(Device{address, std::move(read), std::move(write)});
    check(uc_mmio_map(FUc, address, pagesFor(size), &CortexCore::deviceRead, &device, &CortexCore::deviceWrite, &device),
          "map device");
}

uint64_t CortexCore::deviceRead(uc_struct*, uint64_t offset, unsigned size, void* device)
{
    const auto& d = *static_cast<Device*>(device);
    return d.read(d.address + static_cast<uint32_t>(offset), size);
}

void CortexCore::deviceWrite(uc_struct*, uint64_t offset, unsigned size, uint64_t value, void* device)
{
    const auto& d = *static_cast<Device*>(device);
    d.write(d.address + static_cast<uint32_t>(offset), size, static_cast<uint32_t>(value));
}

void CortexCore::blockHook(uc_struct* uc, uint64_t, uint32_t size, void* user)
{
    auto& core = *static_cast<CortexCore*>(user);
    if (core.FExecuted >= core.FBudget) {
        core.FBudgetSpent = true;
        uc_emu_stop(uc);
        return;
    }
    if (!(*core.FProgress)(core.FExecuted))
        uc_emu_stop(uc);
    core.FExecuted += size / 2;
}

void CortexCore::setStackPointer(uint32_t value) { check(uc_reg_write(FUc, UC_ARM_REG_SP, &value), "stack pointer"); }

void CortexCore::setProgramCounter(uint32_t value) { check(uc_reg_write(FUc, UC_ARM_REG_PC, &value), "program counter"); }

CortexCore::Run CortexCore::run(uint64_t budget, const Progress& progress)
{
    FExecuted = 0;
    FBudget = budget;
    FBudgetSpent = false;
    FProgress = &progress;
    uint32_t pc = 0;
    check(uc_reg_read(FUc, UC_ARM_REG_PC, &pc), "program counter");
    // Thumb: the start address carries the Thumb bit; nothing stops at the end address.
    const uc_err error = uc_emu_start(FUc, pc | 1u, 0xFFFFFFFF, 0, 0);
    FProgress = nullptr;
    Run result;
    result.executed = FExecuted;
    if (error != UC_ERR_OK) {
        result.end = End::Fault;
        result.fault = uc_strerror(error);
    } else if (FBudgetSpent) {
        result.end = End::BudgetSpent;
    }
    return result;
}

void CortexCore::stop() { uc_emu_stop(FUc); }
