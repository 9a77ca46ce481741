#include "FlasherWay.h"

#include "BackInBootloader.h"
#include "BootFrames.h"
#include "BootSession.h"
#include "LittleEndian.h"

#include <algorithm>
#include <chrono>

using FlasherFrames::Answer;
using FlasherFrames::Frame;
using FlasherFrames::Kind;
using FlasherFrames::Status;

namespace {

// A range's CRC is asked in pieces the slowest chip computes well within an answer's wait.
constexpr uint32_t largestPiece = 32 * 1024;
// Queries without an answer before the program is taken for gone.
constexpr int unansweredQueries = 3;
// Rates tried, highest first: what USB serial adapters commonly reach.
constexpr uint32_t rateLadder[] = {3'000'000, 2'000'000, 1'000'000, 921'600, 460'800, 230'400};
// How long the program waits for a new rate's confirmation before it takes the old one
// back (half a second; its ticks may run fast), with a margin; and how long each of the
// host's confirmations waits for its answer, all of them well within the shortest window.
constexpr int rateRevertMs = 700;
constexpr int confirmationAnswerMs = 50;
// Frames lost at a raised rate before the line goes one rate down.
constexpr int lossesBeforeLowering = 3;

bool inside(const Devices::AddressRange& area, uint32_t address, uint32_t length)
{
    return address >= area.start && uint64_t{address} + length <= area.end;
}

uint32_t longestEraseMs(const Devices::DeviceInfo& chip)
{
    uint32_t longest = 0;
    for (const Devices::PageRun& run : chip.layout)
        longest = std::max(longest, run.erase.maxUs);
    return longest / 1000;
}

} // namespace

FlasherWay::FlasherWay(BootSession& session, const Devices::DeviceInfo& chip, FlasherLoad load)
    : FSession(session), FChip(chip), FLoad(std::move(load))
{
}

bool FlasherWay::start()
{
    FState = State::StartFailed; // until the program answers
    for (size_t at = 0; at < FLoad.bytes.size(); at += LargestWrite) {
        const std::string_view block = std::string_view(FLoad.bytes).substr(at, LargestWrite);
        if (!FSession.writeMemory(FLoad.address + static_cast<uint32_t>(at), block))
            return fail("the flasher could not be written into the chip's RAM (" + FSession.failure().reason + ")");
    }
    const bool started = FSession.startAt(FLoad.address);
    // A GO the bootloader refused started nothing; an answer that did not come may hide a start.
    FGoSent = started || !FSession.lastRefused();
    if (!started)
        return fail("the flasher could not be started (" + FSession.failure().reason + ")");
    FState = State::Running;
    FBootloaderRate = FRate = FSession.link().lineBitRate();
    FSession.pause(FSession.timing().programStartMs);
    if (!ask(Frame{Kind::Query, 0, 0, 0, 0, {}})) {
        FState = State::StartFailed;
        return false;
    }
    return true;
}

std::vector<Answer> FlasherWay::takeAnswers(int ms)
{
    FReceived += FSession.receive(ms);
    std::vector<Answer> answers;
    // An answer starts with its mark and ends with a good check; anything else is passed over.
    while (FReceived.size() >= FlasherFrames::answerLength) {
        if (const auto answer = FlasherFrames::readAnswer(std::string_view(FReceived).substr(0, FlasherFrames::answerLength))) {
            answers.push_back(*answer);
            FReceived.erase(0, FlasherFrames::answerLength);
        } else {
            FReceived.erase(0, 1);
        }
    }
    return answers;
}

std::optional<Answer> FlasherWay::ask(Frame frame, int attempts, int waitMs, bool evenWhenStopped)
{
    using namespace std::chrono;
    if (waitMs == 0)
        waitMs = FSession.timing().programAnswerMs;
    waitMs += FSession.lineMs(FlasherFrames::headerLength + frame.payload.size() + 2 * FlasherFrames::answerLength);
    if (attempts == 0)
        attempts = FSession.timing().programAttempts;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        frame.sequence = ++FUnorderedSequence;
        FSession.sendToProgram(FlasherFrames::encode(frame));
        const auto deadline = steady_clock::now() + milliseconds(waitMs);
        const auto stopped = [&] { return FSession.stopAsked() && !evenWhenStopped; };
        while (steady_clock::now() < deadline && !stopped() && !FSession.linkBroke()) {
            const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
            for (const Answer& answer : takeAnswers(static_cast<int>(std::max<int64_t>(left, 1))))
                if (answer.kind == frame.kind && answer.sequence == frame.sequence)
                    return answer;
        }
        if (stopped() || FSession.linkBroke())
            break;
        FSession.debugNote("the flasher's answer did not come within " + std::to_string(waitMs) + " ms: asked again");
    }
    fail("the flasher did not answer");
    return std::nullopt;
}

FlasherWay::RateMove FlasherWay::moveRate(uint32_t rate)
{
    const auto proposed = ask(Frame{Kind::Rate, 0, 0, 0, rate, {}});
    if (!proposed)
        return RateMove::Gone; // the program did not answer at the rate it runs at
    if (proposed->status != Status::Ok)
        return RateMove::Refused;
    FSession.pause(FSession.lineMs(2 * FlasherFrames::answerLength));
    if (!FSession.link().setLineBitRate(rate)) {
        // The chip went on alone: it returns to the old rate without the confirmation.
        FSession.debugNote("the link did not take " + std::to_string(rate) + " bit/s: " +
                           FSession.link().lastResult().text);
        FSession.pause(rateRevertMs);
        return RateMove::LinkRefused;
    }
    FReceived.clear();
    FSession.link().discardInput();
    const auto holds = ask(Frame{Kind::RateHolds, 0, 0, 0, 0, {}}, 3, confirmationAnswerMs);
    if (holds && holds->status == Status::Ok) {
        FRate = rate;
        return RateMove::Holds;
    }
    // Garbled both ways: both ends go back.
    FSession.debugNote("the line did not hold at " + std::to_string(rate) + " bit/s");
    FSession.link().setLineBitRate(FRate);
    FSession.pause(rateRevertMs);
    FReceived.clear();
    FSession.link().discardInput();
    return ask(Frame{Kind::Query, 0, 0, 0, 0, {}}) ? RateMove::DidNotHold : RateMove::Gone;
}

uint32_t FlasherWay::raiseRate(uint32_t maxBaud)
{
    // A rate that did not hold is no failure of the run.
    const RunFailure before = FSession.failure();
    for (const uint32_t rate : rateLadder) {
        if (rate > maxBaud || rate <= FRate || FSession.stopAsked())
            continue;
        const RateMove move = moveRate(rate);
        if (move == RateMove::Holds || move == RateMove::Gone || move == RateMove::LinkRefused)
            break; // gone: the write finds out and says so
    }
    if (!FSession.linkBroke())
        FSession.failure() = before;
    return FRate;
}

bool FlasherWay::lowerRate()
{
    const RunFailure before = FSession.failure();
    bool lowered = false;
    for (const uint32_t rate : rateLadder) {
        if (rate >= FRate || FSession.stopAsked())
            continue;
        const RateMove move = moveRate(std::max(rate, FBootloaderRate));
        lowered = move == RateMove::Holds;
        if (move != RateMove::Refused && move != RateMove::DidNotHold)
            break;
    }
    if (!lowered && FRate > FBootloaderRate && moveRate(FBootloaderRate) == RateMove::Holds)
        lowered = true;
    if (!FSession.linkBroke())
        FSession.failure() = before;
    return lowered;
}

void FlasherWay::restoreRate()
{
    if (FRate != FBootloaderRate && FSession.link().setLineBitRate(FBootloaderRate))
        FRate = FBootloaderRate;
}

bool FlasherWay::write(const FlasherPlan& plan, const std::function<void(uint64_t)>& progress,
                       const std::function<void()>& erasesDone)
{
    using namespace std::chrono;
    const size_t count = plan.frames.size();
    if (count >= 0x8000)
        return fail("the image needs more frames than the flasher numbers");
    // The longest a frame may take in the chip: its page's erase at worst, and the frames
    // before it in the slots.
    const int frameMs = FSession.lineMs(FlasherFrames::headerLength + FLoad.frameBytes + FlasherFrames::checkLength);
    const int patienceMs = static_cast<int>(longestEraseMs(FChip)) + static_cast<int>(FLoad.slotCount + 1) * frameMs +
                           FSession.timing().programAnswerMs;
    size_t next = 0; // the next frame to send
    size_t done = 0; // frames before this are done
    // Frames lost on the line at a raised rate: after a few, the frames in the chip are
    // let finish and the line goes one rate down.
    int lostAtThisRate = 0;
    bool draining = false;
    uint64_t bytesDone = 0;
    int queries = 0;
    auto lastNews = steady_clock::now();
    size_t lastErase = 0;
    for (size_t i = 0; i < count; ++i)
        if (plan.frames[i].kind == Kind::Erase)
            lastErase = i + 1;
    const auto doneThrough = [&](size_t upTo) {
        const bool erasing = done < lastErase;
        for (; done < upTo; ++done)
            if (plan.frames[done].kind != Kind::Erase)
                bytesDone += plan.frames[done].decodedLength;
        if (erasing && done >= lastErase)
            erasesDone();
        progress(bytesDone);
    };
    while (done < count) {
        if (FSession.stopAsked())
            return fail("stopped");
        if (draining && done == next) {
            draining = false;
            lostAtThisRate = 0;
            if (lowerRate())
                FSession.debugNote("frames were lost at the raised rate: on at " + std::to_string(FRate) + " bit/s");
        }
        while (!draining && next < count && next - done < FLoad.slotCount)
            FSession.sendToProgram(FlasherFrames::encode(plan.frames[next++]));
        const std::vector<Answer> answers = takeAnswers(std::max(1, std::min(frameMs, 50)));
        if (FSession.linkBroke())
            return false;
        for (const Answer& answer : answers) {
            const size_t index = answer.sequence;
            const size_t expected = answer.expected;
            if (answer.status == Status::FlashError) {
                FFlashRefused = true;
                FFlashErrorFlags = answer.expected;
                FFlashErrorAddress = answer.value;
                FRefusedErase = index < count && plan.frames[index].kind == Kind::Erase;
                if (answer.expected == 0)
                    return fail("the flash at " + BootFrames::hex8(answer.value) +
                                " does not read back as the flasher programmed it");
                return fail("the flash controller reported an error at " + BootFrames::hex8(answer.value) +
                            " (flags " + BootFrames::hex8(answer.expected) + ")");
            }
            lastNews = steady_clock::now();
            queries = 0;
            if (answer.kind == Kind::Query) {
                // What the chip has done and taken: everything after is sent again.
                if (answer.value != 0xFFFF && answer.value < count)
                    doneThrough(std::max(done, size_t{answer.value} + 1));
                next = std::max(done, std::min(expected, count));
                continue;
            }
            if (answer.kind != Kind::Done)
                continue;
            if (answer.status == Status::Ok && index < next)
                doneThrough(std::max(done, index + 1));
            else if ((answer.status == Status::Early || answer.status == Status::NoRoom) && expected >= done &&
                     expected < next) {
                next = expected; // a frame before it was lost: from there again
                if (++lostAtThisRate >= lossesBeforeLowering && FRate > FBootloaderRate) {
                    draining = true;
                    next = std::max(done, expected);
                }
            }
        }
        if (steady_clock::now() - lastNews > milliseconds(patienceMs)) {
            if (++queries > unansweredQueries)
                return fail("the flasher stopped answering");
            FSession.debugNote("the flasher said nothing for " + std::to_string(patienceMs) + " ms: asked how far it got");
            FSession.sendToProgram(FlasherFrames::encode(Frame{Kind::Query, ++FUnorderedSequence, 0, 0, 0, {}}));
            lastNews = steady_clock::now();
        }
    }
    return true;
}

std::optional<uint32_t> FlasherWay::crcOf(uint32_t address, uint32_t length)
{
    const bool readable = inside(FChip.flash, address, length) || inside(FChip.ram, address, length);
    if (address % 4 != 0 || length % 4 != 0 || !readable) {
        fail("the flasher reads whole words of the chip's flash or RAM, which " + BootFrames::hex8(address) + " and " +
             std::to_string(length) + " bytes are not");
        return std::nullopt;
    }
    if (FState != State::Running) {
        fail("the flasher is not running");
        return std::nullopt;
    }
    uint32_t crc = chipCrcInitial;
    for (uint32_t done = 0; done < length;) {
        const uint32_t piece = std::min(largestPiece, length - done);
        const auto answer = ask(Frame{Kind::Crc, 0, address + done, 0, piece, littleEndianBytes(crc)});
        if (!answer)
            return std::nullopt;
        crc = answer->value;
        done += piece;
    }
    return crc;
}

bool FlasherWay::finish()
{
    if (FState == State::Finished || !FGoSent) {
        FState = State::Finished;
        return FCameBack || !FGoSent;
    }
    // Also after a stop: the chip is not left with a flasher that writes on.
    const bool answered = FState == State::Running && ask(Frame{Kind::Reset, 0, 0, 0, 0, {}}, 0, 0, true).has_value();
    FState = State::Finished;
    // The bootloader measures the rate anew from the host's next sync byte.
    restoreRate();
    // A program that took no reset request resets the chip itself once the line is quiet
    // long enough; a link that drives the board's reset does not wait for that.
    bool back = backInBootloader(FSession);
    if (!back && !answered) {
        FSession.pause(static_cast<int>(FlasherSetting{}.silenceMs));
        back = backInBootloader(FSession);
    }
    if (!back) {
        FSession.failure().fail("the chip did not come back into its bootloader after the flasher (" +
                                FSession.failure().reason + "): reset the board into its bootloader");
        return false;
    }
    FCameBack = true;
    return true;
}

bool FlasherWay::fail(const std::string& reason)
{
    FSession.failure().fail(reason);
    return false;
}
