#include "CheckProgramWay.h"

#include "BootFrames.h"
#include "CommandRun.h"

#include <algorithm>
#include <chrono>

using CheckProgramFrames::Answer;
using CheckProgramFrames::answerLength;
using CheckProgramFrames::Kind;
using CheckProgramFrames::requestLength;

namespace {

// A range's CRC is asked in pieces whose answers come within the program's answer wait
// on the slowest chips; each piece continues from the one before.
constexpr uint32_t largestPiece = 64 * 1024;

bool inside(const Devices::AddressRange& area, uint32_t address, uint32_t length)
{
    return address >= area.start && uint64_t{address} + length <= area.end;
}

} // namespace

CheckProgramWay::CheckProgramWay(CommandRun& run, const Devices::DeviceInfo& chip) : FRun(run), FChip(chip) {}

std::optional<uint32_t> CheckProgramWay::crcOf(uint32_t address, uint32_t length)
{
    // A word the program reads outside memory, or off a word boundary, faults the chip.
    const bool readable = inside(FChip.flash, address, length) || inside(FChip.ram, address, length);
    if (address % 4 != 0 || length % 4 != 0 || !readable) {
        fail("the check program reads whole words of the chip's flash or RAM, which " + BootFrames::hex8(address) +
             " and " + std::to_string(length) + " bytes are not");
        return std::nullopt;
    }
    if (FState == State::Finished || FState == State::StartFailed) {
        fail(FState == State::Finished ? "the check program has reset the chip already"
                                       : "the check program did not start");
        return std::nullopt;
    }
    if (length == 0)
        return chipCrcInitial; // the CRC of nothing
    if (FState == State::Idle && !start())
        return std::nullopt;
    uint32_t crc = chipCrcInitial;
    for (uint32_t done = 0; done < length;) {
        const uint32_t piece = std::min(largestPiece, length - done);
        std::string fault;
        const auto answer = ask(Answer{Kind::Crc, 0, address + done, 0}, piece, crc, fault);
        if (!answer) {
            fail("the check program's answer " + fault);
            return std::nullopt;
        }
        crc = answer->value;
        done += piece;
    }
    return crc;
}

bool CheckProgramWay::start()
{
    FState = State::StartFailed; // until GO is acknowledged
    const auto load = checkProgramFor(FChip);
    if (!load)
        return fail("the check program has no room in the RAM of " + std::string(FChip.name) +
                    " above what its bootloader uses");
    for (size_t at = 0; at < load->bytes.size(); at += LargestWrite) {
        const std::string_view block = std::string_view(load->bytes).substr(at, LargestWrite);
        if (!FRun.writeMemory(load->address + static_cast<uint32_t>(at), block))
            return fail("the check program could not be written into the chip's RAM (" + FRun.FFailure.reason + ")");
    }
    const bool started = FRun.startAt(load->address);
    // A GO (or its address) the bootloader refused started nothing: it still listens and
    // must get no program frames. An answer that did not come may hide a start.
    FGoSent = started || !FRun.FRefused;
    if (!started)
        return fail("the check program could not be started (" + FRun.FFailure.reason + ")");
    FState = State::Running;
    FRun.delay(FRun.FSetup.timing.programStartMs);
    return true;
}

std::optional<Answer> CheckProgramWay::ask(const Answer& request, uint32_t length, uint32_t initialCrc, std::string& fault)
{
    for (int attempt = 1; attempt <= FRun.FSetup.timing.programAttempts; ++attempt) {
        if (attempt > 1) {
            FRun.tell(&RunObserver::debugNote, "the check program's answer " + fault + ": asked again");
            quietLine();
        }
        Answer asked = request;
        asked.sequence = ++FSequence;
        FRun.sendFrame(CheckProgramFrames::request(asked.kind, asked.sequence, asked.address, length, initialCrc));
        if (auto answer = awaitAnswer(asked, fault))
            return answer;
        if (FRun.FStop.isSet() || FRun.linkBroke() || !FRun.FProtocolError.empty())
            break;
    }
    return std::nullopt;
}

std::optional<Answer> CheckProgramWay::awaitAnswer(const Answer& request, std::string& fault)
{
    using namespace std::chrono;
    const int waitMs = FRun.FSetup.timing.programAnswerMs + FRun.lineMs(requestLength + answerLength);
    const auto deadline = steady_clock::now() + milliseconds(waitMs);
    std::string bytes;
    for (;;) {
        while (bytes.size() >= answerLength) {
            const auto read = CheckProgramFrames::readAnswer(std::string_view(bytes).substr(0, answerLength));
            if (!read.answer) {
                fault = "is damaged: " + read.fault;
                return std::nullopt;
            }
            bytes.erase(0, answerLength);
            const Answer& answer = *read.answer;
            if (answer.sequence != request.sequence) {
                FRun.tell(&RunObserver::debugNote, "passed over a late answer of the check program");
                continue;
            }
            if (answer.kind != request.kind || answer.address != request.address) {
                fault = "is damaged: it answers another request";
                return std::nullopt;
            }
            if (!bytes.empty()) {
                fault = "is damaged: more bytes came than an answer has";
                return std::nullopt;
            }
            return answer;
        }
        // A damaged start shows at once; waiting for the rest would only delay asking again.
        if (const std::string damage = bytes.empty() ? "" : CheckProgramFrames::headerFault(bytes); !damage.empty()) {
            fault = "is damaged: " + damage;
            return std::nullopt;
        }
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        const std::string piece = left > 0 && !FRun.FStop.isSet() ? FRun.receive(static_cast<int>(left)) : std::string();
        if (piece.empty())
            break;
        bytes += piece;
    }
    fault = bytes.empty() ? "did not come within " + std::to_string(waitMs) + " ms"
                          : "is damaged: " + CheckProgramFrames::readAnswer(bytes).fault;
    return std::nullopt;
}

void CheckProgramWay::quietLine()
{
    // Bounded: a chip that went on into an application may talk on the line for ever.
    using namespace std::chrono;
    const auto deadline =
        steady_clock::now() + milliseconds(FRun.FSetup.timing.programAnswerMs + FRun.lineMs(answerLength));
    while (steady_clock::now() < deadline && FRun.dataLink().canRead(FRun.FSetup.timing.replySilenceMs) &&
           !FRun.FStop.isSet())
        FRun.dataLink().discardInput();
}

bool CheckProgramWay::finish()
{
    if (FState == State::Finished || !FGoSent) {
        FState = State::Finished;
        return FCameBack || !FGoSent;
    }
    FState = State::Finished;
    std::string fault;
    const bool confirmed = ask(Answer{Kind::Reset, 0, 0, 0}, 0, 0, fault).has_value();
    // The chip starts again in its bootloader, BOOT0 being still high.
    FRun.delay(FRun.FSetup.timing.chipRestartMs);
    const RunFailure before = FRun.FFailure;
    FRun.FFailure.reason.clear();
    // Where BOOT0 did not hold, or the program never took its last request, a link that
    // drives the board's reset brings the chip into its bootloader itself.
    const bool back = FRun.synchronise(false) || (FRun.dataLink().capabilities().boardLines &&
                                                  FRun.enterBootloader() && FRun.synchronise(false));
    if (!back) {
        FRun.FFailure.fail("the chip did not come back into its bootloader after the check program (" +
                              (confirmed ? FRun.FFailure.reason : "its last answer " + fault) +
                              "): reset the board into its bootloader");
        return false;
    }
    // The run goes on as it was before the program; a link that went meanwhile stays noted.
    const bool dropped = FRun.FFailure.linkDropped;
    FRun.FFailure = before;
    FRun.FFailure.linkDropped = dropped;
    FCameBack = true;
    return true;
}

int CheckProgramWay::overheadMs() const
{
    const auto load = checkProgramFor(FChip);
    if (!load)
        return 0;
    // Each written block also carries its command, address and count with their checks.
    constexpr size_t framingPerBlock = 10;
    const size_t blocks = (load->bytes.size() + LargestWrite - 1) / LargestWrite;
    return FRun.lineMs(load->bytes.size() + blocks * framingPerBlock + 2 * answerLength) + FRun.FSetup.timing.programStartMs +
           FRun.FSetup.timing.chipRestartMs;
}

bool CheckProgramWay::fail(const std::string& reason)
{
    FRun.FFailure.fail(reason);
    return false;
}
