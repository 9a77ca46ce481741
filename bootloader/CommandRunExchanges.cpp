// The exchanges a command run performs after synchronisation.
#include "BootFrames.h"
#include "CommandRun.h"

#include "LinkError.h"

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

std::string CommandRun::CollectReply(TBootCmd command)
{
    // A bridge module packs the target's bytes into datagrams by time and size, so a
    // reply may come in pieces on either kind of link.
    std::string reply = Receive(DataLink().Capabilities().datagrams ? FTiming.wifiReplyMs : FTiming.replyFirstByteMs);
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

// Exactly the reply's own length, ending in ACK: a reply with bytes missing or extra
// (a repeated datagram, a chattering line) is not taken for an answer.
bool CommandRun::ReplyIsGood(TBootCmd command, const std::string& reply)
{
    const size_t expected = expectedReplyLength(command, reply);
    if (FLastError == 0 && expected != 0 && reply.size() == expected &&
        static_cast<unsigned char>(reply.back()) == BootByte::Ack)
        return true;
    const char* step = command == bcGet ? "GET" : command == bcGetVersion ? "GET VERSION" : "GET ID";
    if (expected != 0 && reply.size() != expected && FProtocolError.empty())
        FLastErrorDesc = std::string("the target's reply to ") + step + " is " +
                         (reply.size() > expected ? "longer" : "shorter") + " than it says";
    else
        NoteFailure(step, reply);
    return false;
}

void CommandRun::NoteFailure(const std::string& step, const std::string& reply)
{
    const bool linkFailed =
        FLastError != 0 && FLastError != LinkError::SerialTimeout && FLastError != LinkError::UdpTimeout;
    if (!FProtocolError.empty() || linkFailed)
        return; // the reason is already the run's
    if (reply.empty())
        FLastErrorDesc = "no answer from the target to " + step;
    else if (static_cast<unsigned char>(reply[0]) == BootByte::Nack)
        FLastErrorDesc = "the target refused " + step + " (NACK)";
    else
        FLastErrorDesc = "the target's answer to " + step + " is not the bootloader's (" +
                         BootFrames::hex2(static_cast<unsigned char>(reply[0])) + "...)";
}

void CommandRun::CmdGet()
{
    SendCmd(bcGet);
    const std::string reply = CollectReply(bcGet);
    if (!ReplyIsGood(bcGet, reply)) {
        FResultString.clear();
        FFailed = true;
        Raise(OnGetCmd, FResultString, FLastEraseCmdHex, FFailed);
        return;
    }
    FLastEraseCmd = bcNone;
    FLastEraseCmdHex.clear();
    // ACK, N, the version, N commands, ACK: only the commands name an erase.
    FCommandsOffered = reply.substr(3, reply.size() - 4);
    for (const char c : FCommandsOffered) {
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
    FFailed = false;
    if (!FBlockEventOnStart)
        Raise(OnGetCmd, FResultString, FLastEraseCmdHex, FFailed);
}

void CommandRun::CmdGetVersion()
{
    SendCmd(bcGetVersion);
    const std::string reply = CollectReply(bcGetVersion);
    FFailed = !ReplyIsGood(bcGetVersion, reply);
    FResultString = FFailed ? std::string() : BootFrames::replyText(reply);
    Raise(OnGetVerCmd, FResultString, FFailed);
}

void CommandRun::CmdGetId()
{
    SendCmd(bcGetId);
    const std::string reply = CollectReply(bcGetId);
    if (!ReplyIsGood(bcGetId, reply)) {
        FResultString.clear();
        FFailed = true;
        Raise(OnGetIdCmd, FResultString, FChipID, FFailed);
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
    FFailed = false;
    if (FBlockEventOnStart)
        return;
    Raise(OnGetIdCmd, FResultString, FChipID, FFailed);
    if (const Chip* chip = IdentifyChip())
        Raise(OnChipDetected, std::string(chip->info->name), chip->flashKb());
}

void CommandRun::CmdGo(uint32_t address)
{
    SendCmd(bcGo);
    if (!AckedWithin(FTiming.goAckMs, "GO")) {
        FFailed = true;
        Raise(OnGoJumpEnd, FFailed);
        return;
    }
    SendFrame(BootFrames::address(address));
    FFailed = !AckedWithin(FTiming.goAckMs, "the GO address");
    Raise(OnGoJumpEnd, FFailed);
}
