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
    FResult = socket.lastResult();
    return !FResult.ok();
}

bool ModuleBoardLink::open()
{
    // Each step is checked on its own: a later step that succeeds must not hide
    // an earlier failure (a data port already in use, an address that is not one).
    FResult = FCommand.open(FRemoteIp);
    if (!FResult.ok())
        return false;
    if (FHub) {
        FMailbox = FHub->registerModule(FRemoteIp, FRemotePort);
        FResult = FMailbox ? LinkResult::success()
                           : LinkResult::failure(LinkResult::Kind::BadArgument,
                                                 FRemoteIp + ":" + FRemotePort + " is not a module's address", EINVAL);
        return FMailbox != nullptr;
    }
    FData.createSocket();
    if (failed(FData))
        return false;
    FData.bind(FLocalIp, ModuleCommandTexts::LocalDataPort);
    if (failed(FData))
        return false;
    FData.setTimeout(FTiming.socketTimeoutMs);
    FData.setMulticastTtl(64);
    FData.enableBroadcast(false);
    if (failed(FData))
        return false;
    FData.connect(FRemoteIp, FRemotePort);
    if (failed(FData))
        return false;
    // Only the module's data port answers for the target: another sender's bytes, or
    // the module's from another port, are not its replies.
    FData.acceptOnlyFrom(FRemoteIp, FRemotePort);
    return !failed(FData);
}

void ModuleBoardLink::close()
{
    if (FMailbox)
        FHub->unregisterModule(FRemoteIp, FRemotePort);
    FMailbox.reset();
    FData.closeSocket();
    FCommand.close();
}

void ModuleBoardLink::sendString(const std::string& bytes)
{
    if (FMailbox) {
        FResult = FHub->sendTo(FRemoteIp, FRemotePort, bytes);
        return;
    }
    FData.sendString(bytes);
    failed(FData);
}

std::string ModuleBoardLink::recvPacket(int ms)
{
    if (FMailbox) {
        std::string reply = FMailbox->take(ms);
        FResult = reply.empty() ? LinkResult::failure(LinkResult::Kind::TimedOut, "Connection timed out")
                                : LinkResult::success();
        return reply;
    }
    std::string reply = FData.recvPacket(ms);
    failed(FData);
    return reply;
}

size_t ModuleBoardLink::discardInput()
{
    if (FMailbox)
        return FMailbox->discard();
    size_t dropped = 0;
    while (FData.canRead(0))
        dropped += FData.recvPacket(0).size();
    return dropped;
}

ControlResult ModuleBoardLink::command(const std::string& text, bool thenPause)
{
    if (const LinkResult sent = FCommand.send(text); !sent.ok())
        return ControlResult::failed(sent.text);
    if (thenPause)
        pause(FTiming.commandPauseMs);
    return ControlResult::done();
}

ControlResult ModuleBoardLink::setBoot0(bool high)
{
    return command(high ? ModuleCommandTexts::Boot0High : ModuleCommandTexts::Boot0Low, true);
}

ControlResult ModuleBoardLink::pulseReset() { return command(ModuleCommandTexts::Reset, true); }

ControlResult ModuleBoardLink::showProgress(int percent)
{
    return command(ModuleCommandTexts::progress(percent), false);
}

ControlResult ModuleBoardLink::showTitle(const std::string& title)
{
    return command(ModuleCommandTexts::title(title), false);
}
