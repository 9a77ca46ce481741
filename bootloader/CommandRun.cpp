#include "CommandRun.h"

#include "BootFrames.h"
#include "SelfFreeingThread.h"
#include "ThreadPriority.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>

std::shared_ptr<CommandRun> CommandRun::create(MainThread& mainThread, RunSetup setup)
{
    return std::shared_ptr<CommandRun>(new CommandRun(mainThread, std::move(setup)));
}

CommandRun::CommandRun(MainThread& mainThread, RunSetup setup) : FMain(mainThread), FSetup(std::move(setup)) {}

void CommandRun::setThreadStop(bool v)
{
    if (v)
        FStop.set();
    else
        FStop.clear();
}

void CommandRun::start()
{
    if (!FLinkFactory)
        FLinkFactory = makeLinkFactory(FSetup.link);
    FImage = FSetup.image;
    FAutoStart = FSetup.autoStart;
    // The thread holds the run until it ends; whoever must wait for every worker (a
    // program that ends) waits on SelfFreeingThread.
    SelfFreeingThread::start([self = shared_from_this()] { self->execute(); });
}

void CommandRun::execute()
{
    // Bootloader traffic is timing-sensitive.
    raiseThisThreadPriority();
    FStop.clear();
    for (int tried = 1;; ++tried) {
        runCommand();
        if (tried > FSetup.retries || !mayTryAgain())
            break;
        tell(&RunObserver::retrying, tried + 1, FSetup.retries + 1, endResult());
        pause(FSetup.timing.retryPauseMs);
        if (FStop.isSet())
            break;
        resetForTry();
    }
    // The run's last use of the main thread.
    FMain.post([self = shared_from_this(), result = endResult()] {
        for (const auto& observer : self->FObservers)
            observer->ended(result);
    });
}

// A board that holds its serial number, or may, is never written again.
bool CommandRun::mayTryAgain() const
{
    return FFailure.mayTryAgain() && !FSerialNumberKept && !FStop.isSet();
}

void CommandRun::resetForTry()
{
    FProtocolError.clear();
    FDatagramsSeen.clear();
    FRepliesDropped = 0;
    FRepliesChecked = false;
    FLeaveBootloader = false;
    FFailure = {};
    FLinkResult = {};
    FBootloaderVersion.reset();
    FProtectionNoted = false;
    FChipID.clear();
    FUniqueId.clear();
}

RunResult CommandRun::endResult() const
{
    using Kind = RunResult::Kind;
    if (FFailure.kind == RunFailure::Kind::FileRefused)
        return {Kind::FileRefused, FFailure.reason};
    if (FFailure.kind == RunFailure::Kind::LinkFailed)
        return {Kind::LinkFailed, FFailure.reason};
    if (FStop.isSet())
        return {Kind::Stopped, "stopped"};
    if (FFailure.failed)
        return {Kind::TargetFailed,
                FFailure.reason.empty() ? "the target did not complete the command" : FFailure.reason};
    return {};
}

void CommandRun::refuseFile(const std::string& reason)
{
    FFailure.fail(reason);
    FFailure.kind = RunFailure::Kind::FileRefused;
    tell(&RunObserver::fileRefused, reason);
}

void CommandRun::runCommand()
{
    try {
        // The file is read and accepted before the target is touched.
        if (FSetup.command == RunOperation::Upload && !loadFirmware()) {
            FFailure.failed = true;
        } else {
            tell(&RunObserver::connecting);
            runOnLink();
        }
    } catch (const std::exception& e) {
        // A failed run must never look like a clean one.
        FFailure.fail(e.what());
    } catch (...) {
        FFailure.fail("Unexpected error in the command run");
    }
    try {
        if (FLeaveBootloader)
            leaveBootloader();
    } catch (...) {
        // The owner's handler failed while the target was put back; the run has its outcome.
        FFailure.failed = true;
    }
    try {
        tell(&RunObserver::disconnected, FFailure.reason, FFailure.failed);
    } catch (...) {
        // The owner's handler failed; the link must still be closed.
    }
    closeLink();
}

void CommandRun::runOnLink()
{
    if (!openLink())
        return;
    if (FSetup.command == RunOperation::HardReset || FSetup.command == RunOperation::Boot0High || FSetup.command == RunOperation::Boot0Low) {
        runBoardControl();
        return;
    }
    tell(&RunObserver::linkOpened, FLink->name(), FLinkResult, FLink->capabilities().serialDevice);
    if (const std::string why = FLink->lowLatencyMissing(); !why.empty())
        tell(&RunObserver::lowLatencyUnavailable, why);
    FLeaveBootloader = true;
    if (enterBootloader() && synchronise())
        dispatch();
}

bool CommandRun::openLink()
{
    if (!FLinkFactory)
        throw std::logic_error("the command run was given no link");
    FLink = FLinkFactory();
    FLink->setStopFlag(&FStop);
    FLink->open();
    FLinkResult = FLink->lastResult();
    FFailure.reason = FLinkResult.text;
    if (FLinkResult.ok())
        return true;
    FFailure.failed = true;
    FFailure.kind = RunFailure::Kind::LinkFailed;
    tell(&RunObserver::linkOpened, FLink->name(), FLinkResult, FLink->capabilities().serialDevice);
    return false;
}

void CommandRun::runBoardControl()
{
    const ControlResult result =
        FSetup.command == RunOperation::HardReset ? FLink->pulseReset() : FLink->setBoot0(FSetup.command == RunOperation::Boot0High);
    FFailure.failed = !boardControlDone(result, true);
}

// asked: the user asked for this control; one the run makes on its own is skipped
// where the link has no such control (a board put into its bootloader by hand).
bool CommandRun::boardControlDone(const ControlResult& result, bool asked)
{
    if (result.ok() || (result.outcome == ControlResult::Outcome::NotSupported && !asked))
        return true;
    FFailure.fail(result.text);
    tell(&RunObserver::boardControlFailed, result.text);
    return false;
}

bool CommandRun::enterBootloader()
{
    return boardControlDone(FLink->setBoot0(true), false) && boardControlDone(FLink->pulseReset(), false);
}

void CommandRun::leaveBootloader()
{
    // Also after a failed synchronisation, a stop or a failure: the target is left
    // running its program, not waiting in its bootloader. A failure here is the
    // run's only when nothing failed before it.
    const bool failedBefore = FFailure.failed;
    const std::string reasonBefore = FFailure.reason;
    const bool left = boardControlDone(FLink->setBoot0(false), false);
    if (!boardControlDone(FLink->pulseReset(), false) || !left) {
        if (failedBefore)
            FFailure.reason = reasonBefore;
        FFailure.failed = true;
    }
}

bool CommandRun::synchronise(bool announce)
{
    const std::string sync(1, static_cast<char>(BootByte::Sync));
    for (int attempt = 1; attempt <= FSetup.timing.syncAttempts; ++attempt) {
        link().sendString(sync);
        const std::string reply = receive(FSetup.timing.syncReceiveMs);
        if (!reply.empty() && FLinkResult.ok() &&
            (static_cast<unsigned char>(reply[0]) == BootByte::Ack ||
             static_cast<unsigned char>(reply[0]) == BootByte::Nack)) {
            letSyncAnswersPass(attempt - static_cast<int>(reply.size()));
            if (announce)
                tell(&RunObserver::connected);
            FBlockEventOnStart = true;
            cmdGet();
            const bool listed = !FFailure.failed;
            cmdGetId();
            FBlockEventOnStart = false;
            // A run whose log shows a failed start-up exchange never ends as a success.
            FFailure.failed = !listed || FFailure.failed;
            return !FFailure.failed;
        }
        if (FStop.isSet())
            return false;
        pause(FSetup.timing.syncPauseMs);
    }
    FFailure.failed = true;
    FFailure.noAnswer = true;
    if (FFailure.reason.empty())
        FFailure.reason = "no answer to the synchronisation (is it in its bootloader?)";
    if (announce)
        tell(&RunObserver::connectTimedOut, FFailure.reason);
    return false;
}

// Each 0x7F sent gets its answer, a late ACK or, from a chip already synchronised, a
// NACK ("already synchronised"): answers still on their way would be taken for GET's
// reply. Nothing was asked since, so whatever comes meanwhile is let pass.
void CommandRun::letSyncAnswersPass(int outstanding)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FSetup.timing.syncReceiveMs);
    while (outstanding > 0 && !FStop.isSet()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        const std::string late = left > 0 ? receive(static_cast<int>(left)) : std::string();
        if (late.empty())
            return;
        outstanding -= static_cast<int>(late.size());
        std::string text;
        for (const char c : late)
            text += (text.empty() ? "" : " ") + BootFrames::hex2(static_cast<unsigned char>(c));
        tell(&RunObserver::debugNote, "passed over " + text + ", the answer to a synchronisation byte sent again");
    }
}

void CommandRun::dispatch()
{
    switch (FSetup.command) {
    case RunOperation::Get: cmdGet(); break;
    case RunOperation::GetVersion: cmdGetVersion(); break;
    case RunOperation::GetId: cmdGetId(); break;
    case RunOperation::Read: cmdReadBack(); break;
    case RunOperation::Go: cmdGo(static_cast<uint32_t>(FSetup.goAddress)); break;
    case RunOperation::Upload: cmdUpload(); break;
    case RunOperation::Erase: cmdErase(); break;
    case RunOperation::ReadoutProtect:
    case RunOperation::ReadoutUnprotect:
    case RunOperation::WriteProtect:
    case RunOperation::WriteUnprotect: cmdProtection(FSetup.command); break;
    case RunOperation::ReadOptionBytes: cmdOptionBytes(); break;
    default: pause(FSetup.timing.idlePauseMs); break;
    }
    // A started program may talk; a bootloader that finished its answer says nothing more.
    const bool started = FSetup.command == RunOperation::Go || (FSetup.command == RunOperation::Upload && FAutoStart);
    if (!started && !FFailure.failed) {
        FFailure.failed = !checkRepliesInStep();
        checkNothingUnasked();
        FFailure.failed = FFailure.failed || !FProtocolError.empty();
    }
}

void CommandRun::closeLink()
{
    if (!FLink)
        return;
    FLink->close();
    FLink.reset();
}

void CommandRun::sendCommand(Opcode code) { sendFrame(BootFrames::command(byteOf(code))); }

// The target sends only what a frame asks for, so whatever waits before the next frame
// is stale: a reply that came twice (a bridge module may repeat a datagram), or a line
// that is not a bootloader at all. A byte stream never has any.
void CommandRun::sendFrame(const std::string& frame)
{
    checkNothingUnasked();
    FRepliesChecked = false;
    link().sendString(frame);
}

void CommandRun::checkNothingUnasked()
{
    const size_t stale = link().discardInput();
    if (stale == 0 || !FProtocolError.empty())
        return;
    if (link().capabilities().datagrams) {
        // A datagram that comes late or twice is the network's doing, not the target's.
        noteDropped(std::to_string(stale) + " bytes that came while no command was waiting");
        return;
    }
    FProtocolError = "the target sent " + std::to_string(stale) +
                     " bytes that no command asked for: this is not a bootloader answering its commands";
    FFailure.reason = FProtocolError;
}

void CommandRun::noteDropped(const std::string& what)
{
    ++FRepliesDropped;
    tell(&RunObserver::debugNote, "dropped " + what);
}

// Bytes read on a link that repeats replies may be an earlier block's that came again,
// taken for this one's where the two cannot be told apart (blank blocks are all alike):
// whatever was read then cannot be trusted.
bool CommandRun::readBytesTrustworthy()
{
    if (!checkRepliesInStep())
        return false;
    if (FRepliesDropped == 0)
        return true;
    noteUntrustedRead();
    return false;
}

void CommandRun::noteUntrustedRead()
{
    FFailure.fail("replies came twice on the way (" + std::to_string(FRepliesDropped) +
                  " dropped): bytes read through this link cannot be trusted");
}

bool CommandRun::nothingMoreAfterReply()
{
    if (link().capabilities().datagrams)
        return checkRepliesInStep();
    link().canRead(FSetup.timing.replySilenceMs);
    checkNothingUnasked();
    return FProtocolError.empty();
}

// On a datagram link a reply that came twice looks like any other: where it came late
// enough to be taken for a later command's reply, every later reply was taken one step
// early, and the target's last real reply is still on its way. So once the last reply is
// in, whatever else comes must repeat a datagram the run has had; anything else (a
// refusal the run never saw) means it read the target's replies out of step and its
// outcome cannot be trusted.
bool CommandRun::checkRepliesInStep()
{
    if (!link().capabilities().datagrams || !FProtocolError.empty() || FRepliesChecked)
        return true;
    FRepliesChecked = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(FSetup.timing.datagramTailMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !link().canRead(static_cast<int>(left.count())))
            return true;
        const std::string late = link().recvPacket(0);
        if (late.empty())
            return true;
        if (seenBefore(late)) {
            noteDropped("a reply that came twice (" + std::to_string(late.size()) + " bytes)");
            continue;
        }
        FFailure.fail("the module sent " + std::to_string(late.size()) +
                      " bytes after the target's last reply: a reply came twice and was taken for another's, "
                      "so the target's answers were read out of step");
        return false;
    }
}

std::string CommandRun::receive(int ms)
{
    if (!FProtocolError.empty())
        return {};
    std::string reply = link().recvPacket(ms);
    FLinkResult = link().lastResult();
    if (!reply.empty() && link().capabilities().datagrams) {
        if (FDatagramsSeen.size() == datagramsRemembered)
            FDatagramsSeen.pop_front();
        FDatagramsSeen.push_back(reply);
    }
    // A link that failed (a port unplugged, a network gone) says so; a time-out is the log's to report.
    if (linkBroke()) {
        FFailure.reason = FLinkResult.text;
        FFailure.linkDropped = true;
    }
    return reply;
}

bool CommandRun::seenBefore(const std::string& datagram) const
{
    return std::find(FDatagramsSeen.begin(), FDatagramsSeen.end(), datagram) != FDatagramsSeen.end();
}

bool CommandRun::repeatsEarlierReply(const std::string& reply) const
{
    // The reply itself is the last one seen.
    const auto earlier = FDatagramsSeen.empty() ? FDatagramsSeen.end() : FDatagramsSeen.end() - 1;
    return std::find(FDatagramsSeen.begin(), earlier, reply) != earlier;
}

// Says where a reply that does not fit is a repeat of an earlier one.
std::string CommandRun::repeatNote(const std::string& reply) const
{
    if (!repeatsEarlierReply(reply))
        return {};
    return " (it repeats an earlier reply: the module or the network sends datagrams twice)";
}

void CommandRun::addReplyPiece(std::string& reply, const std::string& piece, std::vector<size_t>& repeats) const
{
    size_t repeated = 0;
    for (const size_t size : repeats)
        repeated += size;
    if (repeated == reply.size() && !piece.empty() && repeatsEarlierReply(piece))
        repeats.push_back(piece.size());
    reply += piece;
}

bool CommandRun::dropRepeatAhead(std::string& reply, std::vector<size_t>& repeats)
{
    if (repeats.empty() || reply.size() <= repeats.front() ||
        static_cast<unsigned char>(reply[repeats.front()]) != BootByte::Ack)
        return false;
    noteDropped("a reply that came twice (" + std::to_string(repeats.front()) + " bytes)");
    reply.erase(0, repeats.front());
    repeats.erase(repeats.begin());
    return true;
}

bool CommandRun::linkBroke() const
{
    return !FLinkResult.ok() && !FLinkResult.timedOut();
}
