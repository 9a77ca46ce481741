#include "ModuleLinkCheck.h"

#include "ModuleCommandTexts.h"
#include "ModuleText.h"
#include "SelfFreeingThread.h"
#include "SplitText.h"
#include "TrimText.h"
#include "UdpSocket.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr const char* failed = "error";

// The settings part of a "+ok=..." reply split at ","; nothing when the reply is not one.
std::optional<std::vector<std::string>> settingsOf(const std::string& cleaned, size_t needed)
{
    if (cleaned.rfind("+ok=", 0) != 0)
        return std::nullopt;
    std::vector<std::string> pieces;
    splitText(cleaned, "=", pieces);
    std::vector<std::string> fields;
    splitText(pieces[1], ",", fields);
    // A reply too short to read fails the check rather than leaving it without a result.
    if (fields.size() < needed)
        return std::nullopt;
    return fields;
}

} // namespace

ModuleLinkCheck::ModuleLinkCheck(std::string remoteIp, std::string accessWord, std::string customerId, WifiTiming timing,
                                 std::function<bool()> abandoned)
    : FRemoteIP(std::move(remoteIp)), FRemotePort(ModuleCommandTexts::CommandPort), FWifiPassword(std::move(accessWord)),
      FCustomerId(std::move(customerId)), FTiming(timing), FAbandoned(std::move(abandoned))
{
}

void ModuleLinkCheck::startConnectCheck(std::shared_ptr<BootloadMailbox> parent, uint32_t check, std::string remoteIp,
                                   std::string accessWord, std::string customerId, WifiTiming timing)
{
    parent->post({.kind = BootloadMessage::Kind::LinkState, .link = LinkCheckState::Checking, .check = check});
    ModuleLinkCheck checker(std::move(remoteIp), std::move(accessWord), std::move(customerId), timing);
    SelfFreeingThread::start([checker = std::move(checker), parent, check]() mutable {
        const Outcome outcome = checker.checkModule(
            [&](bool esp) { parent->post({.kind = BootloadMessage::Kind::ModuleKind, .esp = esp, .check = check}); });
        parent->post({.kind = BootloadMessage::Kind::LinkState,
                      .link = outcome.info == failed ? LinkCheckState::Down : LinkCheckState::Up,
                      .check = check});
    });
}

void ModuleLinkCheck::startListCheck(std::shared_ptr<SearchTable> table, size_t idx, std::string remoteIp,
                                std::string accessWord, std::string customerId, WifiTiming timing)
{
    // A check its search no longer waits for ends at its next wait instead of keeping a
    // program that has given its answer from ending.
    ModuleLinkCheck check(std::move(remoteIp), std::move(accessWord), std::move(customerId), timing,
                          [table] { return table->abandoned(); });
    SelfFreeingThread::start([check = std::move(check), table, idx]() mutable {
        table->store(idx, check.checkModule([](bool) {}).info);
    });
}

bool replyNamesModule(const std::string& reply, const std::string& address)
{
    std::vector<std::string> fields;
    splitText(reply, ",", fields);
    return !address.empty() && trimText(fields[0]) == address;
}

bool ModuleLinkCheck::waitForReply(UdpSocket& socket)
{
    // In short slices, so that an abandoned check lets go soon.
    constexpr auto slice = std::chrono::milliseconds(50);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FTiming.checkReplyMs);
    while (!FAbandoned()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        if (socket.canRead(static_cast<int>(std::min(left, slice).count())))
            return true;
    }
    return false;
}

// Sends one command and waits for its reply; false when none came.
bool ModuleLinkCheck::exchange(UdpSocket& socket, const std::string& command, std::string& reply)
{
    socket.sendString(command);
    if (!waitForReply(socket))
        return false;
    reply = socket.recvPacket(FTiming.checkReplyMs);
    return !reply.empty();
}

ModuleLinkCheck::Outcome ModuleLinkCheck::checkModule(const std::function<void(bool esp)>& kindKnown)
{
    Outcome outcome{failed};
    UdpSocket socket;
    socket.createSocket();
    socket.bind("0.0.0.0", "0");
    socket.setTimeout(20000);
    socket.setMulticastTtl(64);
    socket.enableBroadcast(true);
    socket.connect(FRemoteIP, FRemotePort);
    if (!socket.lastResult().ok())
        return outcome;
    // Only the module answers for itself; another host's datagram would become the peer.
    socket.acceptOnlyFrom(FRemoteIP, FRemotePort);
    if (!socket.lastResult().ok())
        return outcome;

    std::string reply;
    if (!exchange(socket, FWifiPassword, reply))
        return outcome;
    if (const auto marker = reply.find(":ext#info:"); marker != std::string::npos) {
        kindKnown(true);
        outcome.info = trimText(reply.substr(marker + 10)) + ModuleDefaults::EspMarker + ",";
        return outcome;
    }
    if (!replyNamesModule(reply, FRemoteIP))
        return outcome;
    kindKnown(false);

    std::string ignored;
    exchange(socket, "+ok", ignored); // answered or not, the dialogue goes on
    if (!exchange(socket, "AT+\r", reply) || removeWhiteSpace(reply) != "+ok")
        return outcome;
    // The identifier marks the maker's own modules; another maker's module cannot be used.
    if (!exchange(socket, "AT+CID\r", reply) || removeWhiteSpace(reply) != "+ok=" + FCustomerId)
        return outcome;
    if (!exchange(socket, "AT+NETP=?\r", reply))
        return outcome;
    const auto network = settingsOf(removeWhiteSpace(reply), 3);
    if (!network)
        return outcome;
    if (!exchange(socket, "AT+UART\r", reply))
        return outcome;
    const auto uart = settingsOf(removeWhiteSpace(reply), 1);
    if (!uart)
        return outcome;
    const auto& n = *network;
    outcome.info = n[2] + "," + n[0] + "," + n[1] + "," + (*uart)[0] + "," + ModuleDefaults::AtMarker + ",";
    return outcome;
}
