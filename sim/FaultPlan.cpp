#include "FaultPlan.h"

#include "NumberText.h"

#include <algorithm>
#include <limits>

std::optional<std::string> FaultPlan::add(std::string_view fault)
{
    const std::string text(fault);
    if (fault == "silent") {
        FAnswerLimit = 0;
        return std::nullopt;
    }
    if (fault == "program-mute") {
        FProgramMute = true;
        return std::nullopt;
    }
    if (fault == "reset-to-application") {
        FResetsToApplication = true;
        return std::nullopt;
    }
    const auto colon = fault.find(':');
    if (colon == std::string_view::npos)
        return "unknown fault '" + text + "'";
    const std::string_view name = fault.substr(0, colon);
    const std::string_view argument = fault.substr(colon + 1);
    if (name == "nack" || name == "mute") {
        const auto code = parseNumber(argument, 0xFF);
        if (!code)
            return "fault '" + text + "' needs a command code from 0x00 to 0xFF";
        FCommands[static_cast<uint8_t>(*code)] = name == "nack" ? CommandFault::Nack : CommandFault::Mute;
        return std::nullopt;
    }
    if (name == "corrupt") {
        const auto address = parseNumber(argument, std::numeric_limits<uint32_t>::max());
        if (!address)
            return "fault '" + text + "' needs an address from 0x0 to 0xFFFFFFFF";
        FCorrupted.insert(static_cast<uint32_t>(*address));
        return std::nullopt;
    }
    if (name != "silent-after" && name != "sync-ignore" && name != "nack-block" && name != "program-corrupt" &&
        name != "program-in-corrupt" && name != "erase-ignored")
        return "unknown fault '" + text + "'";
    const bool fromOne = name == "nack-block" || name == "program-corrupt" || name == "program-in-corrupt";
    const auto count = parseNumber(argument, std::numeric_limits<unsigned>::max());
    if (!count || (fromOne && *count == 0))
        return "fault '" + text + "' needs a whole number" + (fromOne ? " from 1" : "");
    if (name == "program-corrupt") {
        FDamagedProgramByte = *count;
        return std::nullopt;
    }
    if (name == "program-in-corrupt") {
        FDamagedHostByte = *count;
        return std::nullopt;
    }
    const auto number = static_cast<unsigned>(*count);
    if (name == "erase-ignored")
        FEraseIgnored.insert(number);
    else if (name == "silent-after")
        FAnswerLimit = std::min(number, FAnswerLimit.value_or(number));
    else if (name == "sync-ignore")
        FSyncsToIgnore = number;
    else
        FNackedWrites.insert(number);
    return std::nullopt;
}

FaultPlan::CommandFault FaultPlan::forCommand(uint8_t code) const
{
    const auto it = FCommands.find(code);
    return it == FCommands.end() ? CommandFault::None : it->second;
}

void FaultPlan::corruptWrite(uint32_t address, std::string& bytes) const
{
    for (auto it = FCorrupted.lower_bound(address); it != FCorrupted.end() && *it - address < bytes.size(); ++it)
        bytes[*it - address] = static_cast<char>(bytes[*it - address] ^ 0x01);
}

bool FaultPlan::ignoreSync()
{
    if (FSyncsToIgnore == 0)
        return false;
    --FSyncsToIgnore;
    return true;
}

void FaultPlan::letOut(std::string& answer)
{
    if (answer.empty() || !FAnswerLimit)
        return;
    if (FAnswered < *FAnswerLimit)
        ++FAnswered;
    else
        answer.clear();
}

uint8_t FaultPlan::damageHostByte(uint8_t byte)
{
    return ++FHostBytes == FDamagedHostByte ? static_cast<uint8_t>(byte ^ 0x01) : byte;
}

void FaultPlan::damageProgramBytes(std::string& sent)
{
    if (FProgramMute) {
        sent.clear();
        return;
    }
    for (char& byte : sent)
        if (++FProgramBytes == FDamagedProgramByte)
            byte = static_cast<char>(byte ^ 0x01);
}
