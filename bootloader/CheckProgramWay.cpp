#include "CheckProgramWay.h"

#include "BackInBootloader.h"
#include "BootFrames.h"
#include "BootSession.h"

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

CheckProgramWay::CheckProgramWay(BootSession& session, const Devices::DeviceInfo& chip)
    : FSession(session), FChip(chip)
{
}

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
        if (!FSession.writeMemory(load->address + static_cast<uint32_t>(at), block))
            return fail("the check program could not be written into the chip's RAM (" + FSession.failure().reason +
                        ")");
    }
    const bool started = FSession.startAt(load->address);
    // A GO (or its address) the bootloader refused started nothing: it still listens and
    // must get no program frames. An answer that did not come may hide a start.
    FGoSent = started || !FSession.lastRefused();
    if (!started)
        return fail("the check program could not be started (" + FSession.failure().reason + ")");
    FState = State::Running;
    FSession.pause(FSession.timing().programStartMs);
    return true;
}

std::optional<Answer> CheckProgramWay::ask(const Answer& request, uint32_t length, uint32_t initialCrc, std::string& fault)
{
    for (int attempt = 1; attempt <= FSession.timing().programAttempts; ++attempt) {
        if (attempt > 1) {
            FSession.debugNote("the check program's answer " + fault + ": asked again");
            quietLine();
        }
        Answer asked = request;
        asked.sequence = ++FSequence;
        FSession.sendFrame(CheckProgramFrames::request(asked.kind, asked.sequence, asked.address, length, initialCrc));
        if (auto answer = awaitAnswer(asked, fault))
            return answer;
        if (FSession.stopAsked() || FSession.linkBroke() || FSession.protocolBroken())
            break;
    }
    return std::nullopt;
}

std::optional<Answer> CheckProgramWay::awaitAnswer(const Answer& request, std::string& fault)
{
    using namespace std::chrono;
    const int waitMs = FSession.timing().programAnswerMs + FSession.lineMs(requestLength + answerLength);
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
                FSession.debugNote("passed over a late answer of the check program");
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
        const std::string piece =
            left > 0 && !FSession.stopAsked() ? FSession.receive(static_cast<int>(left)) : std::string();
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
        steady_clock::now() + milliseconds(FSession.timing().programAnswerMs + FSession.lineMs(answerLength));
    while (steady_clock::now() < deadline && FSession.link().canRead(FSession.timing().replySilenceMs) &&
           !FSession.stopAsked())
        FSession.link().discardInput();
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
    // Where BOOT0 did not hold, or the program never took its last request, a link that
    // drives the board's reset brings the chip into its bootloader itself.
    if (!backInBootloader(FSession)) {
        FSession.failure().fail("the chip did not come back into its bootloader after the check program (" +
                                (confirmed ? FSession.failure().reason : "its last answer " + fault) +
                                "): reset the board into its bootloader");
        return false;
    }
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
    return FSession.lineMs(load->bytes.size() + blocks * framingPerBlock + 2 * answerLength) +
           FSession.timing().programStartMs + FSession.timing().chipRestartMs;
}

bool CheckProgramWay::fail(const std::string& reason)
{
    FSession.failure().fail(reason);
    return false;
}
