#include "WifiFront.h"

#include "PollUntil.h"
#include "StdoutLine.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {
constexpr uint16_t CommandPort = 48899;

ModuleCommands::Identity identityOf(const ModuleOptions& o, unsigned baud)
{
    return {o.ip,   moduleMac(o.ip), o.name, o.accessWord, o.customerId, o.kind, o.dataPort, baud ? baud : 115200,
            o.fault, o.searchAddress};
}

std::string hexOf(const std::string& bytes)
{
    std::string text;
    char piece[4];
    for (const char c : bytes) {
        std::snprintf(piece, sizeof piece, " %02X", static_cast<unsigned char>(c));
        text += piece;
    }
    return text;
}

// The wildcard socket also gets unicasts meant for addresses no module holds;
// only datagrams to a broadcast address (host part all ones) are searches.
bool isBroadcast(in_addr to)
{
    return (ntohl(to.s_addr) & 0xFF) == 0xFF;
}
}

WifiFront::WifiFront(const ModuleOptions& options, unsigned baud, Wire& wire)
    : FOptions(options), FWire(wire), FCommands(identityOf(options, baud))
{
    FSockets[Data].emplace(options.ip, options.dataPort, false);
    FSockets[CommandUnicast].emplace(options.ip, CommandPort, true);
    FSockets[CommandBroadcast].emplace("0.0.0.0", CommandPort, true);
    // A module powers up with BOOT0 low: the target runs its application.
    FWire.reset(FBoot0, Wire::Clock::now());
}

void WifiFront::run(SignalWatch& signals)
{
    printLine("MODULE " + FOptions.ip + " " + std::to_string(FOptions.dataPort) + " " +
              (FOptions.kind == ModuleKind::At ? "at" : "esp"));
    for (;;) {
        sendDue();
        std::optional<Wire::Clock::time_point> deadline;
        if (!FReplies.empty())
            deadline = FReplies.front().due;
        if (!FCommandReplies.empty() && (!deadline || FCommandReplies.front().due < *deadline))
            deadline = FCommandReplies.front().due;
        std::vector<pollfd> fds{{signals.fd(), POLLIN, 0}};
        for (const auto& socket : FSockets)
            fds.push_back({socket->fd(), POLLIN, 0});
        if (pollUntil(fds, deadline) < 0)
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        if (fds[0].revents & POLLIN) {
            const auto sig = signals.take();
            if (sig && *sig != SIGUSR1)
                return;
        }
        receiveInOrder();
    }
}

// Datagrams are handled in the order they arrived across the three sockets,
// as a client that sends a command and then data means them.
void WifiFront::receiveInOrder()
{
    for (;;) {
        std::optional<Port> first;
        for (int p = 0; p < PortCount; ++p) {
            if (!FWaiting[p])
                FWaiting[p] = FSockets[p]->receive();
            if (FWaiting[p] && (!first || arrivedBefore(*FWaiting[p], *FWaiting[*first])))
                first = static_cast<Port>(p);
        }
        if (!first)
            return;
        const Datagram d = std::move(*FWaiting[*first]);
        FWaiting[*first].reset();
        // Answers already due go out before a reset in this datagram could drop them.
        sendDue();
        handle(d, *first);
    }
}

void WifiFront::handle(const Datagram& d, Port port)
{
    if (port == CommandBroadcast && !isBroadcast(d.to))
        return;
    if (FOptions.trace)
        printLine((port == Data ? "TRACE data" : "TRACE cmd") + hexOf(d.payload));
    if (port != Data) {
        handleCommand(d, port);
        return;
    }
    const auto answer = FWire.receive(d.payload, Wire::Clock::now());
    if (answer.empty())
        return;
    Reply reply{answer.back().due, d.from, {}};
    for (const auto& b : answer)
        reply.payload.push_back(b.value);
    if (FOptions.repeatRepliesMs != 0 && ++FRepliesSent % FOptions.repeatEvery == 0) {
        Reply repeat = reply;
        repeat.due += std::chrono::milliseconds(FOptions.repeatRepliesMs);
        queueReply(std::move(repeat));
    }
    queueReply(std::move(reply));
}

// Replies leave in the order they fall due.
void WifiFront::queueReply(Reply reply)
{
    const auto later = std::upper_bound(FReplies.begin(), FReplies.end(), reply.due,
                                        [](auto due, const Reply& queued) { return due < queued.due; });
    FReplies.insert(later, std::move(reply));
}

void WifiFront::handleCommand(const Datagram& d, Port port)
{
    const auto via = port == CommandBroadcast ? ModuleCommands::Via::Broadcast : ModuleCommands::Via::Unicast;
    const auto effect = FCommands.handle(d.payload, via);
    switch (effect.action) {
    case ModuleCommands::Action::Boot0High:
    case ModuleCommands::Action::Boot0Low:
        FBoot0 = effect.action == ModuleCommands::Action::Boot0High;
        break;
    case ModuleCommands::Action::Reset:
        FWire.reset(FBoot0, Wire::Clock::now());
        FReplies.clear();
        FRepliesSent = 0; // --repeat-replies counts from each reset, so each run sees the same
        break;
    case ModuleCommands::Action::None:
        break;
    }
    if (!effect.display.empty())
        printLine(effect.display);
    if (effect.reply.empty())
        return;
    const auto now = Wire::Clock::now();
    for (int copy = 0; copy < effect.copies; ++copy) {
        if (effect.spacing.count() == 0 && effect.delay.count() == 0)
            FSockets[CommandUnicast]->send(d.from, effect.reply);
        else
            FCommandReplies.push_back({now + effect.delay + copy * effect.spacing, d.from, effect.reply});
    }
}

void WifiFront::sendDue()
{
    const auto now = Wire::Clock::now();
    while (!FReplies.empty() && FReplies.front().due <= now) {
        FSockets[Data]->send(FReplies.front().to, FReplies.front().payload);
        FReplies.pop_front();
    }
    while (!FCommandReplies.empty() && FCommandReplies.front().due <= now) {
        FSockets[CommandUnicast]->send(FCommandReplies.front().to, FCommandReplies.front().payload);
        FCommandReplies.pop_front();
    }
}
