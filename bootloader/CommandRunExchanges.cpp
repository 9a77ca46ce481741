// The exchanges a command run performs after synchronisation.
#include "BootFrames.h"
#include "CommandRun.h"

#include <numeric>

namespace {

// ACK, N, N + 1 bytes with N at most 255, ACK.
constexpr size_t largestReply = 259;

bool startsWithAck(const std::string& reply)
{
    return !reply.empty() && static_cast<unsigned char>(reply[0]) == BootByte::Ack;
}

// Length of a whole GET, GET VERSION or GET ID reply, ACKs included; 0 while unknown.
size_t expectedReplyLength(Opcode command, const std::string& reply)
{
    if (!startsWithAck(reply))
        return 0;
    if (command == Opcode::GetVersion)
        return 5; // ACK, version, two option bytes, ACK
    if (reply.size() < 2)
        return 0;
    return static_cast<unsigned char>(reply[1]) + 4u; // ACK, N, N + 1 bytes, ACK
}

} // namespace

std::string CommandRun::collectReply(Opcode command)
{
    // A bridge module packs the target's bytes into datagrams by time and size, so a
    // reply may come in pieces on either kind of link.
    std::string reply;
    std::vector<size_t> repeats;
    addReplyPiece(reply, receive(link().capabilities().datagrams ? FSetup.timing.wifiReplyMs : FSetup.timing.replyFirstByteMs),
                  repeats);
    while (!reply.empty()) {
        const size_t expected = expectedReplyLength(command, reply);
        // A datagram that repeats an earlier reply may have this one's length by chance (a
        // GET ID reply is as long as a GET reply of one command): unless it also has this
        // command's shape, the real reply may still follow it.
        const bool repeatOnly = !repeats.empty() && std::accumulate(repeats.begin(), repeats.end(), size_t{0}) == reply.size();
        const bool shaped = reply.size() == expected && static_cast<unsigned char>(reply.back()) == BootByte::Ack &&
                            shapeFault(command, reply.substr(1, reply.size() - 2)).empty();
        if (expected != 0 && reply.size() >= expected && (!repeatOnly || shaped))
            break;
        // A running application that keeps talking must not hold the run.
        if (reply.size() > largestReply || FStop.isSet())
            break;
        // A reply that begins with ACK has a known shape; anything else ends at silence.
        if (!link().canRead(startsWithAck(reply) ? FSetup.timing.replyReadMs : FSetup.timing.replySilenceMs))
            break;
        const std::string more = receive(FSetup.timing.replyReadMs);
        if (more.empty())
            break;
        addReplyPiece(reply, more, repeats);
        while (dropRepeatAhead(reply, repeats)) {
        }
    }
    return reply;
}

// Exactly the reply's own length, ending in ACK, with the inner shape of its own command:
// a reply with bytes missing or extra (a repeated datagram, a chattering line), or one
// that is another command's reply (a GET ID reply is as long as a GET VERSION reply),
// is refused, never reinterpreted.
bool CommandRun::replyIsGood(Opcode command, const std::string& reply)
{
    const size_t expected = expectedReplyLength(command, reply);
    const char* step = command == Opcode::Get ? "GET" : command == Opcode::GetVersion ? "GET VERSION" : "GET ID";
    if (FLinkResult.ok() && expected != 0 && reply.size() == expected &&
        static_cast<unsigned char>(reply.back()) == BootByte::Ack) {
        const std::string fault = shapeFault(command, reply.substr(1, reply.size() - 2));
        if (fault.empty())
            return true;
        if (FProtocolError.empty())
            FFailure.reason =
                std::string("the target's reply to ") + step + " is not one: " + fault + repeatNote(reply);
        return false;
    }
    if (expected != 0 && reply.size() != expected && FProtocolError.empty() && !linkBroke())
        FFailure.reason = std::string("the target's reply to ") + step + " is " +
                          (reply.size() > expected ? "longer" : "shorter") + " than it says" + repeatNote(reply);
    else
        noteFailure(step, reply);
    return false;
}

// What is wrong with the bytes between a reply's two ACKs; empty when they have the shape
// of command's reply. A bootloader's version is major.minor in two nibbles, from 1.0 on.
std::string CommandRun::shapeFault(Opcode command, const std::string& body)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(body[i]); };
    if (command == Opcode::GetId)
        return byte(0) == 1 ? "" : "its count is " + BootFrames::hex2(byte(0)) + " where a product id has two bytes";
    const unsigned char version = byte(command == Opcode::Get ? 1 : 0);
    if (version < 0x10)
        return BootFrames::hex2(version) + " is no bootloader version";
    if (command == Opcode::GetVersion) {
        if (FBootloaderVersion && *FBootloaderVersion != version)
            return "version " + BootFrames::hex2(version) + " where GET said " + BootFrames::hex2(*FBootloaderVersion);
        return "";
    }
    // GET: every bootloader lists GET, GET VERSION and GET ID; each command once.
    const std::string commands = body.substr(2);
    for (const unsigned char required : {byteOf(Opcode::Get), byteOf(Opcode::GetVersion), byteOf(Opcode::GetId)})
        if (commands.find(static_cast<char>(required)) == std::string::npos)
            return "its command list lacks " + BootFrames::hex2(required);
    for (size_t i = 0; i < commands.size(); ++i)
        if (commands.find(commands[i], i + 1) != std::string::npos)
            return "its command list names " + BootFrames::hex2(static_cast<unsigned char>(commands[i])) + " twice";
    return "";
}

void CommandRun::noteFailure(const std::string& step, const std::string& reply)
{
    if (!FProtocolError.empty() || linkBroke())
        return; // the reason is already the run's
    if (reply.empty())
        FFailure.reason = "no answer from the target to " + step;
    else if (static_cast<unsigned char>(reply[0]) == BootByte::Nack)
        FFailure.reason = "the target refused " + step + " (NACK)";
    else
        FFailure.reason = "the target's answer to " + step + " is not the bootloader's (" +
                          BootFrames::hex2(static_cast<unsigned char>(reply[0])) + "...)";
}

void CommandRun::cmdGet()
{
    sendCommand(Opcode::Get);
    const std::string reply = collectReply(Opcode::Get);
    if (!replyIsGood(Opcode::Get, reply)) {
        FResultString.clear();
        FFailure.failed = true;
        tell(&RunObserver::commandList, FResultString, FLastEraseCmdHex, FFailure.failed);
        return;
    }
    FLastEraseCmd.reset();
    FLastEraseCmdHex.clear();
    FBootloaderVersion = static_cast<unsigned char>(reply[2]);
    // ACK, N, the version, N commands, ACK: only the commands name an erase.
    FCommandsOffered = reply.substr(3, reply.size() - 4);
    for (const char c : FCommandsOffered) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == byteOf(Opcode::ExtendedErase)) {
            FLastEraseCmd = Opcode::ExtendedErase;
            FLastEraseCmdHex = "44";
        } else if (byte == byteOf(Opcode::Erase)) {
            FLastEraseCmd = Opcode::Erase;
            FLastEraseCmdHex = "43";
        }
    }
    FResultString = BootFrames::replyText(reply);
    FFailure.failed = false;
    if (!FBlockEventOnStart)
        tell(&RunObserver::commandList, FResultString, FLastEraseCmdHex, FFailure.failed);
}

void CommandRun::cmdGetVersion()
{
    sendCommand(Opcode::GetVersion);
    const std::string reply = collectReply(Opcode::GetVersion);
    FFailure.failed = !replyIsGood(Opcode::GetVersion, reply);
    FResultString = FFailure.failed ? std::string() : BootFrames::replyText(reply);
    tell(&RunObserver::bootloaderVersion, FResultString, FFailure.failed);
}

void CommandRun::cmdGetId()
{
    sendCommand(Opcode::GetId);
    const std::string reply = collectReply(Opcode::GetId);
    if (!replyIsGood(Opcode::GetId, reply)) {
        FResultString.clear();
        FFailure.failed = true;
        tell(&RunObserver::chipId, FResultString, FChipID, FFailure.failed);
        return;
    }
    // ACK, 1, the product id's two bytes, ACK: shown as 0x413, not 0x0413.
    std::string high = BootFrames::hex2(static_cast<unsigned char>(reply[2]));
    if (high[0] == '0')
        high.erase(0, 1);
    FChipID = high + BootFrames::hex2(static_cast<unsigned char>(reply[3]));
    FResultString = BootFrames::replyText(reply);
    FFailure.failed = false;
    if (FBlockEventOnStart)
        return;
    tell(&RunObserver::chipId, FResultString, FChipID, FFailure.failed);
    if (const Chip* chip = identifyChip())
        tell(&RunObserver::chipIdentified, std::string(chip->info->name), chip->flashKb());
}

void CommandRun::cmdGo(uint32_t address)
{
    FFailure.failed = !startAt(address);
    tell(&RunObserver::goEnded, FFailure.failed);
}

bool CommandRun::startAt(uint32_t address)
{
    sendCommand(Opcode::Go);
    if (!ackedWithin(FSetup.timing.goAckMs, "GO"))
        return false;
    sendFrame(BootFrames::address(address));
    return ackedWithin(FSetup.timing.goAckMs, "the GO address");
}
