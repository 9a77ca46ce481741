#pragma once
#include "BoardLink.h"
#include "ModuleCommandPort.h"
#include "ModuleReplyHub.h"
#include "UdpSocket.h"

struct ModuleLinkTiming {
    int commandPauseMs = 10; // after each reset or BOOT0 command, for the module to act on it
    int socketTimeoutMs = 20000;
};

// A Wi-Fi-to-UART bridge module: the target's bytes in datagrams on the module's
// data port, its replies to local port 8888, and BOOT0, reset and the display
// through the module's command port.
class ModuleBoardLink : public BoardLink {
public:
    // hub: set when several modules are reached at once; it then owns local port 8888.
    ModuleBoardLink(std::string localIp, std::string remoteIp, std::string remotePort, ModuleLinkTiming timing = {},
                    std::shared_ptr<ModuleReplyHub> hub = nullptr);

    bool open() override;
    void close() override;
    std::string name() const override { return FRemoteIp + ":" + FRemotePort; }
    LinkCapabilities capabilities() const override { return {true, true, true}; }
    // The module's UART rate is set in the module: bytes take no longer than at 9600 bit/s.
    unsigned lineBitRate() const override { return 9600; }
    void sendString(const std::string& bytes) override;
    std::string recvPacket(int ms) override;
    bool canRead(int ms) override { return FMailbox ? FMailbox->waitForOne(ms) : FData.canRead(ms); }
    size_t discardInput() override;
    const LinkResult& lastResult() const override { return FResult; }

    ControlResult setBoot0(bool high) override;
    ControlResult pulseReset() override;
    ControlResult showProgress(int percent) override;
    ControlResult showTitle(const std::string& title) override;

private:
    bool failed(const UdpSocket& socket);
    ControlResult command(const std::string& text, bool thenPause);

    std::string FLocalIp;
    std::string FRemoteIp;
    std::string FRemotePort;
    ModuleLinkTiming FTiming;
    ModuleCommandPort FCommand;
    UdpSocket FData; // alone: bound to port 8888
    std::shared_ptr<ModuleReplyHub> FHub;
    std::shared_ptr<ModuleReplyHub::Mailbox> FMailbox; // with a hub: this module's datagrams
    LinkResult FResult;
};
