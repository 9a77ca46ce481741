// Erasing: the fixed lists for a chip the device table does not know, and erase
// plans (only what is needed, in lists the bootloader takes) for one it knows.
#include "BootFrames.h"
#include "CommandRun.h"

#include <algorithm>

std::optional<Opcode> CommandRun::eraseCommandOffered()
{
    if (FLastEraseCmd)
        return FLastEraseCmd;
    FFailure.fail("the bootloader offers no erase command (0x43 or 0x44)");
    tell(&RunObserver::eraseStarted, StepFailure::NotAsked);
    return std::nullopt;
}

void CommandRun::cmdErase()
{
    const auto code = eraseCommandOffered();
    if (!code)
        return;
    const Chip* chip = identifyChip();
    if (!chip && !FSetup.erasePages.empty()) {
        FFailure.fail("erasing chosen pages needs a chip the device table knows (this one's id: 0x" + FChipID +
                      "); nothing was erased");
        tell(&RunObserver::eraseStarted, StepFailure::NotAsked);
        return;
    }
    if (!chip) {
        cmdEraseFixed(*code);
        return;
    }
    const ErasePlan plan = FSetup.erasePages.empty() ? planFullErase(*chip, *code) : planPagesErase(*chip, FSetup.erasePages, *code);
    if (!plan.refusal.empty()) {
        FFailure.fail(plan.refusal);
        tell(&RunObserver::eraseStarted, StepFailure::NotAsked);
        return;
    }
    runErase(*code, plan.steps);
}

bool CommandRun::cmdEraseFixed(Opcode code)
{
    auto stopped = [this] { return FStop.isSet(); };
    EraseStep step;
    step.frame = code == Opcode::Erase ? BootFrames::eraseList43(stopped) : BootFrames::eraseList44(stopped);
    return runErase(code, {step});
}

bool CommandRun::runErase(Opcode code, const std::vector<EraseStep>& steps)
{
    const auto start = std::chrono::steady_clock::now();
    FFailure.failed = false;
    tell(&RunObserver::eraseStarted, StepFailure::None);
    for (const EraseStep& step : steps) {
        if (&step != &steps.front() && FStop.isSet())
            return false;
        sendCommand(code);
        if (!ackedWithin(FSetup.timing.eraseCommandAckMs, code == Opcode::Erase ? "ERASE" : "EXTENDED ERASE")) {
            if (FRefused)
                noteReadProtection();
            FFailure.failed = true;
            tell(&RunObserver::eraseStarted, FRefused ? StepFailure::Refused : StepFailure::NoAnswer);
            return false;
        }
        FFailure.failed = false;
        if (step.frame.empty())
            return false; // stopped while the list was made
        sendFrame(step.frame);
        switch (awaitErase(step.longest)) {
        case EraseWait::Done:
            break;
        case EraseWait::Stopped:
            return false;
        case EraseWait::Failed:
            if (FRefused)
                noteWriteProtection(step.pages.empty() ? std::string("the erase of the whole flash")
                                                       : "the erase of " + std::to_string(step.pages.size()) +
                                                             " pages from page " + std::to_string(step.pages.front()));
            FFailure.failed = true;
            FEraseTime = 0;
            tell(&RunObserver::eraseEnded, FEraseTime, FRefused ? StepFailure::Refused : StepFailure::NoAnswer);
            return false;
        }
    }
    FEraseTime = toDayCount(std::chrono::steady_clock::now() - start);
    FFailure.failed = false;
    tell(&RunObserver::eraseEnded, FEraseTime, StepFailure::None);
    return true;
}

CommandRun::EraseWait CommandRun::awaitErase(std::chrono::milliseconds longest)
{
    // Large chips take seconds to erase: wait for what the datasheet allows, with a
    // margin, and never less than the fixed wait.
    const int64_t budgetMs = longest.count() * FSetup.timing.eraseMarginFactor;
    const int64_t receiveMs = std::max(FSetup.timing.eraseReceiveMs, 1);
    const int64_t receives = std::max<int64_t>(FSetup.timing.eraseReceives, (budgetMs + receiveMs - 1) / receiveMs);
    std::string reply;
    for (int64_t attempt = 1; attempt <= receives; ++attempt) {
        if (attempt > 1 && FStop.isSet())
            return EraseWait::Stopped;
        reply = receive(FSetup.timing.eraseReceiveMs);
        if (!reply.empty())
            break;
    }
    FRefused = !reply.empty() && static_cast<unsigned char>(reply[0]) == BootByte::Nack;
    const bool acked = !reply.empty() && static_cast<unsigned char>(reply[0]) == BootByte::Ack && FLinkResult.ok();
    return acked ? EraseWait::Done : EraseWait::Failed;
}
