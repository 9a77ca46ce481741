#include "CheckProgram.h"

#include "CheckProgramImage.h"
#include "ProgramBlock.h"

std::optional<CheckProgramLoad> checkProgramFor(const Devices::DeviceInfo& chip)
{
    const Devices::ProgramSite& site = chip.programSite;
    CheckProgramLoad load;
    const auto image = checkProgramImage();
    load.bytes.assign(image.begin(), image.end());
    load.address = site.bootloaderRamEnd;
    load.footprint = ProgramBlock::wordAt(load.bytes, ProgramBlock::SizeWord);
    if (site.bootloaderRamEnd == 0 || uint64_t{load.address} + load.footprint > chip.ram.end)
        return std::nullopt;
    ProgramBlock::fillShared(load.bytes, site, load.address, load.footprint);
    return load;
}
