#include "ChipShape.h"

#include "DeviceTable.h"

#include <algorithm>

std::optional<std::string> shapeTarget(TargetConfig& target, const GivenOptions& given)
{
    const Devices::DeviceInfo* chip = Devices::findDevice(target.productId);
    if (chip) {
        if (!given.erase)
            target.eraseCommand = chip->eraseCommand;
        // 512 KiB unless the chip has less: a part of the id that exists either way.
        if (!given.flashKb)
            target.flashSize = std::min(target.flashSize, chip->flash.size());
        target.massErase = chip->massErase;
        target.largestEraseList = chip->largestEraseList;
        target.flashSizeRegister = chip->flashSizeRegister;
        target.programUnit = chip->programUnit;
        target.erasedByte = chip->erasedByte;
        target.optionBytesAddress = chip->optionBytes.start;
        target.optionBytesSize = chip->optionBytes.size();
        target.uniqueIdWords = chip->uniqueIdWords;
        target.unprotectedRdp = chip->flashSizeRegister == 0x1FFFF7E0 ? 0xA5 : 0xAA; // the F1 line's register
        target.ramStart = chip->ram.start;
        target.ramSize = chip->ram.size();
        const Devices::ProgramSite& site = chip->programSite;
        target.core = site.core;
        target.usartLayout = site.usartLayout;
        target.usarts.assign(site.usarts.begin(), std::find(site.usarts.begin(), site.usarts.end(), 0u));
        target.watchdogKey = site.watchdogKey;
        target.flashController = chip->flashController;
    }
    if (target.lineUsart >= target.usarts.size())
        return "--usart: " + std::to_string(target.lineUsart + 1) + " is not one of the " +
               std::to_string(target.usarts.size()) + " USARTs the bootloader of this chip listens on";
    if (!chip || given.pageSize) {
        if (target.flashSize % target.pageSize != 0)
            return "--page-size: " + std::to_string(target.pageSize) + " does not divide the " +
                   std::to_string(target.flashSize / 1024) + " KiB flash";
        return std::nullopt;
    }
    const std::vector<Devices::Page> pages = Devices::pagesOf(*chip, target.flashSize);
    if (pages.empty())
        return "--flash-kb: " + std::to_string(target.flashSize / 1024) + " KiB is not a size the pages of " +
               std::string(chip->name) + " add up to";
    target.sectors.clear();
    for (const Devices::Page& page : pages) {
        const std::chrono::microseconds datasheet{page.erase.typicalUs};
        target.sectors.push_back({page.size, given.pageEraseTime ? target.pageEraseTime : datasheet});
    }
    if (!given.pageEraseTime)
        target.massEraseTime = std::chrono::microseconds(Devices::massEraseTime(*chip, pages).typicalUs);
    return std::nullopt;
}
