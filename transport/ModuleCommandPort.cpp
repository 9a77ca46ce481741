#include "ModuleCommandPort.h"

#include "ModuleCommandTexts.h"

namespace {

// A command is one short datagram: a send that cannot go within this is not going to.
constexpr int SendTimeoutMs = 20000;

} // namespace

LinkResult ModuleCommandPort::open(const std::string& remoteIp, bool mayBroadcast)
{
    // Each step is checked on its own: a later step that succeeds must not hide an earlier failure.
    FSocket.createSocket();
    if (!FSocket.lastResult().ok())
        return FSocket.lastResult();
    FSocket.setTimeout(SendTimeoutMs);
    FSocket.setMulticastTtl(64);
    FSocket.enableBroadcast(mayBroadcast);
    if (!FSocket.lastResult().ok())
        return FSocket.lastResult();
    FSocket.connect(remoteIp, ModuleCommandTexts::CommandPort);
    return FSocket.lastResult();
}

LinkResult ModuleCommandPort::send(const std::string& text)
{
    FSocket.sendString(text);
    return FSocket.lastResult();
}

LinkResult sendModuleCommand(const std::string& remoteIp, const std::string& text, bool mayBroadcast)
{
    ModuleCommandPort port;
    LinkResult result = port.open(remoteIp, mayBroadcast);
    if (result.ok())
        result = port.send(text);
    return result;
}
