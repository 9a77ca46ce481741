// Erasing: the fixed lists for a chip the device table does not know, and erase
// plans (only what is needed, in lists the bootloader takes) for one it knows.
#include "BootFrames.h"
#include "CommandRun.h"

#include <algorithm>

std::optional<TBootCmd> CommandRun::EraseCommandOffered()
{
    if (FLastEraseCmd == bcErase || FLastEraseCmd == bcExtendedErase)
        return FLastEraseCmd;
    FFailed = true;
    FLastErrorDesc = "the bootloader offers no erase command (0x43 or 0x44)";
    Tell(&RunObserver::eraseStarted, FFailed);
    return std::nullopt;
}

void CommandRun::CmdErase()
{
    const auto code = EraseCommandOffered();
    if (!code)
        return;
    const Chip* chip = IdentifyChip();
    if (!chip && !FErasePages.empty()) {
        FFailed = true;
        FLastErrorDesc = "erasing chosen pages needs a chip the device table knows (this one's id: 0x" + FChipID +
                         "); nothing was erased";
        Tell(&RunObserver::eraseStarted, FFailed);
        return;
    }
    if (!chip) {
        CmdEraseFixed(*code);
        return;
    }
    const ErasePlan plan = FErasePages.empty() ? planFullErase(*chip, *code) : planPagesErase(*chip, FErasePages, *code);
    if (!plan.refusal.empty()) {
        FFailed = true;
        FLastErrorDesc = plan.refusal;
        Tell(&RunObserver::eraseStarted, FFailed);
        return;
    }
    RunErase(*code, plan.steps);
}

bool CommandRun::CmdEraseFixed(TBootCmd code)
{
    auto stopped = [this] { return FStop.isSet(); };
    EraseStep step;
    step.frame = code == bcErase ? BootFrames::eraseList43(stopped) : BootFrames::eraseList44(stopped);
    return RunErase(code, {step});
}

bool CommandRun::RunErase(TBootCmd code, const std::vector<EraseStep>& steps)
{
    const auto start = std::chrono::steady_clock::now();
    FFailed = false;
    Tell(&RunObserver::eraseStarted, FFailed);
    for (const EraseStep& step : steps) {
        if (&step != &steps.front() && FStop.isSet())
            return false;
        SendCmd(static_cast<unsigned char>(code));
        if (!AckedWithin(FTiming.eraseCommandAckMs, code == bcErase ? "ERASE" : "EXTENDED ERASE")) {
            if (FRefused)
                NoteReadProtection();
            FFailed = true;
            Tell(&RunObserver::eraseStarted, FFailed);
            return false;
        }
        FFailed = false;
        if (step.frame.empty())
            return false; // stopped while the list was made
        SendFrame(step.frame);
        switch (AwaitErase(step.longest)) {
        case EraseWait::Done:
            break;
        case EraseWait::Stopped:
            return false;
        case EraseWait::Failed:
            if (FRefused)
                NoteWriteProtection(step.pages.empty() ? std::string("the erase of the whole flash")
                                                       : "the erase of " + std::to_string(step.pages.size()) +
                                                             " pages from page " + std::to_string(step.pages.front()));
            FFailed = true;
            FEraseTime = 0;
            Tell(&RunObserver::eraseEnded, FEraseTime, FFailed);
            return false;
        }
    }
    FEraseTime = toDayCount(std::chrono::steady_clock::now() - start);
    FFailed = false;
    Tell(&RunObserver::eraseEnded, FEraseTime, FFailed);
    return true;
}

CommandRun::EraseWait CommandRun::AwaitErase(std::chrono::milliseconds longest)
{
    // Large chips take seconds to erase: wait for what the datasheet allows, with a
    // margin, and never less than the fixed wait.
    const int64_t budgetMs = longest.count() * FTiming.eraseMarginFactor;
    const int64_t receiveMs = std::max(FTiming.eraseReceiveMs, 1);
    const int64_t receives = std::max<int64_t>(FTiming.eraseReceives, (budgetMs + receiveMs - 1) / receiveMs);
    std::string reply;
    for (int64_t receive = 1; receive <= receives; ++receive) {
        if (receive > 1 && FStop.isSet())
            return EraseWait::Stopped;
        reply = Receive(FTiming.eraseReceiveMs);
        if (!reply.empty())
            break;
    }
    FRefused = !reply.empty() && static_cast<unsigned char>(reply[0]) == BootByte::Nack;
    const bool acked = !reply.empty() && static_cast<unsigned char>(reply[0]) == BootByte::Ack && FLinkResult.ok();
    return acked ? EraseWait::Done : EraseWait::Failed;
}
