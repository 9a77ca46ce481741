#include "ModuleBoardLink.h"

#include "ModuleCommandTexts.h"

#include <cerrno>

ModuleBoardLink::ModuleBoardLink(std::string localIp, std::string remoteIp, std::string remotePort,
                                 ModuleLinkTiming timing, std::shared_ptr<ModuleReplyHub> hub)
    : FLocalIp(std::move(localIp)), FRemoteIp(std::move(remoteIp)), FRemotePort(std::move(remotePort)),
      FTiming(timing), FHub(std::move(hub))
{
}

bool ModuleBoardLink::failed(const UdpSocket& socket)
{
    FResult = socket.LastResult();
    return !FResult.ok();
}

bool ModuleBoardLink::Open()
{
    // Each step is checked on its own: a later step that succeeds must not hide
    // an earlier failure (a data port already in use, an address that is not one).
    FCommand.CreateSocket();
    if (failed(FCommand))
        return false;
    FCommand.SetTimeout(FTiming.socketTimeoutMs);
    FCommand.SetMulticastTTL(64);
    FCommand.Connect(FRemoteIp, ModuleCommandTexts::CommandPort);
    if (failed(FCommand))
        return false;
    if (FHub) {
        FMailbox = FHub->Register(FRemoteIp, FRemotePort);
        FResult = FMailbox ? LinkResult::success()
                           : LinkResult::failure(LinkResult::Kind::BadArgument,
                                                 FRemoteIp + ":" + FRemotePort + " is not a module's address", EINVAL);
        return FMailbox != nullptr;
    }
    FData.CreateSocket();
    if (failed(FData))
        return false;
    FData.Bind(FLocalIp, ModuleCommandTexts::LocalDataPort);
    if (failed(FData))
        return false;
    FData.SetTimeout(FTiming.socketTimeoutMs);
    FData.SetMulticastTTL(64);
    FData.EnableBroadcast(false);
    if (failed(FData))
        return false;
    FData.Connect(FRemoteIp, FRemotePort);
    if (failed(FData))
        return false;
    // Only the module's data port answers for the target: another sender's bytes, or
    // the module's from another port, are not its replies.
    FData.AcceptOnlyFrom(FRemoteIp, FRemotePort);
    return !failed(FData);
}

void ModuleBoardLink::Close()
{
    if (FMailbox)
        FHub->Unregister(FRemoteIp, FRemotePort);
    FMailbox.reset();
    FData.CloseSocket();
    FCommand.CloseSocket();
}

void ModuleBoardLink::SendString(const std::string& bytes)
{
    if (FMailbox) {
        FResult = FHub->SendTo(FRemoteIp, FRemotePort, bytes);
        return;
    }
    FData.SendString(bytes);
    failed(FData);
}

std::string ModuleBoardLink::RecvPacket(int ms)
{
    if (FMailbox) {
        std::string reply = FMailbox->take(ms);
        FResult = reply.empty() ? LinkResult::failure(LinkResult::Kind::TimedOut, "Connection timed out")
                                : LinkResult::success();
        return reply;
    }
    std::string reply = FData.RecvPacket(ms);
    failed(FData);
    return reply;
}

size_t ModuleBoardLink::DiscardInput()
{
    if (FMailbox)
        return FMailbox->discard();
    size_t dropped = 0;
    while (FData.CanRead(0))
        dropped += FData.RecvPacket(0).size();
    return dropped;
}

ControlResult ModuleBoardLink::command(const std::string& text, bool pause)
{
    FCommand.SendString(text);
    // The module never answers these: a send the system refused is the one failure to see.
    if (!FCommand.LastResult().ok())
        return ControlResult::failed(FCommand.LastResult().text);
    if (pause)
        Pause(FTiming.commandPauseMs);
    return ControlResult::done();
}

ControlResult ModuleBoardLink::SetBoot0(bool high)
{
    return command(high ? ModuleCommandTexts::Boot0High : ModuleCommandTexts::Boot0Low, true);
}

ControlResult ModuleBoardLink::PulseReset() { return command(ModuleCommandTexts::Reset, true); }

ControlResult ModuleBoardLink::ShowProgress(int percent)
{
    return command(ModuleCommandTexts::progress(percent), false);
}

ControlResult ModuleBoardLink::ShowTitle(const std::string& title)
{
    return command(ModuleCommandTexts::title(title), false);
}
