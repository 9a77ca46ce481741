#include "CommandRunSetup.h"

int Outcome::exitCode(const CliOptions& options, bool stopped) const
{
    if (fileRefused || saveFailed)
        return ExitCode::FileRefused;
    if (linkFailed)
        return ExitCode::LinkFailed;
    if (failed || stopped || (options.command == bcWriteMemory && !writeCompleted) ||
        (options.command == bcReadMemory && !readSaved))
        return ExitCode::TargetFailed;
    return ExitCode::Success;
}

LinkSettings linkSettingsOf(const CliOptions& options, const TargetLink& target,
                            std::shared_ptr<ModuleReplyHub> moduleReplies)
{
    LinkSettings link;
    link.kind = target.isUart ? LinkSettings::Kind::Serial : LinkSettings::Kind::BridgeModule;
    link.port = target.port;
    link.baud = options.baud;
    link.bootLines = options.bootLines;
    link.localIp = options.localIP;
    link.remoteIp = target.remoteIP;
    link.remotePort = target.remotePort;
    link.moduleReplies = std::move(moduleReplies);
    return link;
}

void configure(TMyThread& run, const CliOptions& options, const TargetLink& target,
               std::shared_ptr<ModuleReplyHub> moduleReplies)
{
    run.SetLinkFactory(makeLinkFactory(linkSettingsOf(options, target, std::move(moduleReplies))));
    const bool go = options.command == bcGo;
    const bool upload = options.command == bcWriteMemory;
    run.SetWsadRestartAddress(go && options.address ? *options.address : FlashStart);
    run.SetWsadAddressStart(upload && options.address ? *options.address : FlashStart);
    run.SetGoAddress(options.goAddress);
    run.SetImageKind(options.firmwareKind);
    run.SetWsadPAthName(options.firmwarePath);
    run.SetAutoStart(options.autoStart);
    run.SetVerify(options.verify);
    run.SetReadAddress(options.command == bcReadMemory ? options.address : std::nullopt);
    run.SetErasePages(options.pages);
    run.SetUnprotectBeforeUpload(options.unprotectFirst);
    run.SetProtectSectors(std::vector<uint16_t>(options.pages.begin(), options.pages.end()));
    run.SetReadLength(options.readLength);
    run.SetCurrentCMD(options.command);
}
