#include "CommandRunSetup.h"

int Outcome::exitCode(const CliOptions& options) const
{
    if (saveFailed)
        return ExitCode::FileRefused;
    switch (result ? result->kind : RunResult::Kind::Stopped) {
    case RunResult::Kind::FileRefused: return ExitCode::FileRefused;
    case RunResult::Kind::LinkFailed: return ExitCode::LinkFailed;
    case RunResult::Kind::TargetFailed:
    case RunResult::Kind::Stopped: return ExitCode::TargetFailed;
    case RunResult::Kind::Ok: break;
    }
    return options.command == RunOperation::Read && !readSaved ? ExitCode::TargetFailed : ExitCode::Success;
}

LinkSettings linkSettingsOf(const CliOptions& options, const TargetLink& target,
                            std::shared_ptr<ModuleReplyHub> moduleReplies)
{
    LinkSettings link;
    link.kind = target.isPort ? LinkSettings::Kind::Serial : LinkSettings::Kind::BridgeModule;
    link.port = target.port;
    link.baud = options.baud;
    link.bootLines = options.bootLines;
    link.localIp = options.localIp;
    link.remoteIp = target.remoteIp;
    link.remotePort = target.remotePort;
    link.moduleReplies = std::move(moduleReplies);
    return link;
}

RunSetup setupOf(const CliOptions& options, const TargetLink& target, std::shared_ptr<ModuleReplyHub> moduleReplies)
{
    RunSetup setup = options.run;
    setup.command = options.command;
    setup.link = linkSettingsOf(options, target, std::move(moduleReplies));
    setup.firmwarePath = options.firmwarePath;
    setup.firmwareKind = options.firmwareKind;
    const bool go = options.command == RunOperation::Go;
    const bool upload = options.command == RunOperation::Upload;
    setup.rawImageAddress = upload && options.address ? *options.address : FlashStart;
    setup.goAddress = go && options.address ? *options.address : FlashStart;
    setup.autoStartAddress = options.goAddress;
    setup.readAddress = options.command == RunOperation::Read ? options.address : std::nullopt;
    setup.erasePages = options.pages;
    setup.protectSectors.assign(options.pages.begin(), options.pages.end());
    return setup;
}

std::shared_ptr<const FirmwareImage> loadUploadImage(const CliOptions& options, std::string& error)
{
    ImageLoad load = loadImage(options.firmwareKind, options.firmwarePath, options.address.value_or(FlashStart));
    if (!load.ok) {
        error = load.error;
        return nullptr;
    }
    return std::make_shared<const FirmwareImage>(std::move(load.image));
}
