#include "ModuleCommands.h"

#include <arpa/inet.h>
#include <cstdio>

ModuleCommands::Effect ModuleCommands::handle(std::string_view text, Via via)
{
    Effect effect = answer(text, via);
    if (via == Via::Unicast && FId.fault == ModuleFault::SlowCheck && !effect.reply.empty())
        effect.delay = std::chrono::milliseconds(1500);
    return effect;
}

ModuleCommands::Effect ModuleCommands::answer(std::string_view text, Via via)
{
    if (text == "AT+BOOT0_HI?\r")
        return {"", Action::Boot0High, ""};
    if (text == "AT+BOOT0_LO?\r")
        return {"", Action::Boot0Low, ""};
    if (text == "AT+RST?\r")
        return {"", Action::Reset, ""};
    constexpr std::string_view title = "AT+PROGBARTITLE=";
    if (text.starts_with(title))
        return {"", Action::None, "TITLE " + std::string(text.substr(title.size()))};
    constexpr std::string_view progress = "AT+PROGBARPR=";
    if (text.starts_with(progress)) {
        const std::string_view value = text.substr(progress.size());
        return {"", Action::None, "PROGRESS " + std::string(value.substr(0, value.find(',')))};
    }
    if (text == FId.accessWord) {
        if (via == Via::Unicast && FId.fault == ModuleFault::FailCheck)
            return {};
        FSetupMode = FId.kind == ModuleKind::At;
        if (via == Via::Unicast && FId.kind == ModuleKind::Esp)
            return {"ESP8266:ext#info:" + std::to_string(FId.dataPort) + ",UDP,Server," + std::to_string(FId.baud) + ","};
        if (via == Via::Broadcast && FId.fault == ModuleFault::ShortReply)
            return {FId.ip + "," + FId.mac};
        Effect effect{searchReply()};
        if (via == Via::Broadcast && FId.fault == ModuleFault::ReplyTwice)
            effect.copies = 2;
        if (via == Via::Broadcast && FId.fault == ModuleFault::Flood) {
            effect.copies = 1200;
            effect.spacing = std::chrono::milliseconds(25);
        }
        return effect;
    }
    if (!FSetupMode || FId.fault == ModuleFault::SilentCheck)
        return {};
    if (text == "AT+\r")
        return {"+ok\r\n\r\n"};
    if (text == "AT+CID\r")
        return {"+ok=" + FId.customerId + "\r\n\r\n"};
    if (text == "AT+NETP=?\r")
        return {"+ok=UDP,Server," + std::to_string(FId.dataPort) + "," + FId.ip + "\r\n\r\n"};
    if (text == "AT+UART\r")
        return {"+ok=" + std::to_string(FId.baud) + ",8,1,None,NFC\r\n\r\n"};
    return {};
}

std::string ModuleCommands::searchReply() const
{
    return (FId.searchAddress.empty() ? FId.ip : FId.searchAddress) + "," + FId.mac + "," + FId.name;
}

std::string moduleMac(const std::string& ip)
{
    in_addr address{};
    ::inet_pton(AF_INET, ip.c_str(), &address);
    const uint32_t host = ntohl(address.s_addr);
    char text[16];
    std::snprintf(text, sizeof text, "ACCF23%06X", host & 0xFFFFFF);
    return text;
}
