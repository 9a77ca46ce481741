// The exchanges a command run performs after synchronisation.
#include "BootFrames.h"
#include "MyThreadU.h"

#include <algorithm>

namespace {

// ACK, N, N + 1 bytes with N at most 255, ACK.
constexpr size_t largestReply = 259;

bool startsWithAck(const std::string& reply)
{
    return !reply.empty() && static_cast<unsigned char>(reply[0]) == BootByte::Ack;
}

// Length of a whole GET, GET VERSION or GET ID reply, ACKs included; 0 while unknown.
size_t expectedReplyLength(TBootCmd command, const std::string& reply)
{
    if (!startsWithAck(reply))
        return 0;
    if (command == bcGetVersion)
        return 5; // ACK, version, two option bytes, ACK
    if (reply.size() < 2)
        return 0;
    return static_cast<unsigned char>(reply[1]) + 4u; // ACK, N, N + 1 bytes, ACK
}

} // namespace

std::string TMyThread::CollectReply(TBootCmd command)
{
    // The module delivers each reply of the target in one datagram.
    if (DataLink().Capabilities().datagrams)
        return Receive(FTiming.wifiReplyMs);
    std::string reply = Receive(FTiming.replyFirstByteMs);
    while (!reply.empty()) {
        const size_t expected = expectedReplyLength(command, reply);
        if (expected != 0 && reply.size() >= expected)
            break;
        // A running application that keeps talking must not hold the run.
        if (reply.size() > largestReply || FStop.isSet())
            break;
        // A reply that begins with ACK has a known shape; anything else ends at silence.
        if (!DataLink().CanRead(startsWithAck(reply) ? FTiming.replyReadMs : FTiming.replySilenceMs))
            break;
        const std::string more = Receive(FTiming.replyReadMs);
        if (more.empty())
            break;
        reply += more;
    }
    return reply;
}

bool TMyThread::ReplyIsGood(const std::string& reply) const
{
    return FLastError == 0 && reply.size() >= 2 && startsWithAck(reply) &&
           static_cast<unsigned char>(reply.back()) == BootByte::Ack;
}

void TMyThread::CmdGet()
{
    SendCmd(bcGet);
    const std::string reply = CollectReply(bcGet);
    if (!ReplyIsGood(reply)) {
        FResultString.clear();
        FTimeout = true;
        Raise(OnGetCmd, FResultString, FLastEraseCmdHex, FTimeout);
        return;
    }
    FLastEraseCmd = bcNone;
    FLastEraseCmdHex.clear();
    for (const char c : reply) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == bcExtendedErase) {
            FLastEraseCmd = bcExtendedErase;
            FLastEraseCmdHex = "44";
        } else if (byte == bcErase) {
            FLastEraseCmd = bcErase;
            FLastEraseCmdHex = "43";
        }
    }
    FResultString = BootFrames::replyText(reply);
    FTimeout = false;
    if (!FBlockEventOnStart)
        Raise(OnGetCmd, FResultString, FLastEraseCmdHex, FTimeout);
}

void TMyThread::CmdGetVersion()
{
    SendCmd(bcGetVersion);
    const std::string reply = CollectReply(bcGetVersion);
    FTimeout = !ReplyIsGood(reply);
    FResultString = FTimeout ? std::string() : BootFrames::replyText(reply);
    Raise(OnGetVerCmd, FResultString, FTimeout);
}

void TMyThread::CmdGetId()
{
    SendCmd(bcGetId);
    const std::string reply = CollectReply(bcGetId);
    if (!ReplyIsGood(reply)) {
        FResultString.clear();
        FTimeout = true;
        Raise(OnGetIdCmd, FResultString, FChipID, FTimeout);
        return;
    }
    // The id is the count byte's N+1 bytes before the closing ACK; an id byte may be 0x79 itself.
    const size_t idEnd = std::min(reply.size() - 1, size_t{2} + static_cast<unsigned char>(reply[1]) + 1);
    auto idPart = [&](size_t index) {
        if (index >= idEnd)
            return std::string();
        return BootFrames::hex2(static_cast<unsigned char>(reply[index]));
    };
    std::string high = idPart(2);
    if (!high.empty() && high[0] == '0')
        high.erase(0, 1);
    FChipID = high + idPart(3);
    FResultString = BootFrames::replyText(reply);
    FTimeout = false;
    if (FBlockEventOnStart)
        return;
    Raise(OnGetIdCmd, FResultString, FChipID, FTimeout);
    if (const Chip* chip = IdentifyChip())
        Raise(OnChipDetected, std::string(chip->info->name), chip->flashKb());
}

void TMyThread::CmdGo(uint32_t address)
{
    SendCmd(bcGo);
    std::string reply = Receive(FTiming.goAckMs);
    if (!startsWithAck(reply)) {
        FTimeout = true;
        Raise(OnGoJumpEnd, FTimeout);
        return;
    }
    DataLink().SendString(BootFrames::address(address));
    reply = Receive(FTiming.goAckMs);
    FTimeout = !startsWithAck(reply);
    Raise(OnGoJumpEnd, FTimeout);
}
