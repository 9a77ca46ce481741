#pragma once
#include "ChipCrc.h"
#include "DeviceTable.h"
#include "Flasher.h"
#include "FlasherFrames.h"
#include "FlasherPlan.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class BootSession;

// The upload's write through the flasher (chipcode/flasher.c): start() writes it into the
// chip's RAM and starts it with GO, write() streams a plan's frames with as many in the
// chip as it has slots for (each frame answered once its flash is programmed and read
// back), the CRCs of the verify are the chip's own from a fresh read of flash, and
// finish() has it reset the chip into its bootloader, which the run synchronises with
// again. Used on the run's worker while the chip's bootloader is synchronised and idle.
class FlasherWay : public ChipCrcWay {
public:
    FlasherWay(BootSession& session, const Devices::DeviceInfo& chip, FlasherLoad load);

    // False: the failure says why; goSent() says whether the program may be running.
    bool start();
    bool goSent() const { return FGoSent; }
    // Moves the line to the highest rate of the ladder up to maxBaud that both ends take:
    // each rate is confirmed at that rate, else both ends go back and try the next lower.
    // The rate the line runs at afterwards.
    uint32_t raiseRate(uint32_t maxBaud);
    // progress: the image bytes programmed so far. False: the failure says why, and
    // flashRefused() whether the chip's flash controller refused the work (the program
    // still answers) rather than the program or the line failing.
    // erasesDone: once the plan's last erase is done.
    bool write(const FlasherPlan& plan, const std::function<void(uint64_t)>& progress,
               const std::function<void()>& erasesDone);
    bool flashRefused() const { return FFlashRefused; }
    // The controller reported write protection (WRPRTERR, WRPERR: bit 4 in every style).
    bool writeProtected() const { return FFlashRefused && (FFlashErrorFlags & (1u << 4)); }
    // The frame the controller refused erased a page (else it programmed one).
    bool refusedErase() const { return FRefusedErase; }
    uint32_t flashErrorAddress() const { return FFlashErrorAddress; }

    std::string_view name() const override { return "flasher"; }
    std::optional<uint32_t> crcOf(uint32_t address, uint32_t length) override;
    bool finish() override;
    bool fallible() const override { return true; }

private:
    enum class State { Idle, StartFailed, Running, Finished };

    // An answer to an unordered frame (its kind and sequence), asked again where it was
    // lost; attempts and waitMs 0: the timing's. A stop ends the wait unless evenWhenStopped.
    std::optional<FlasherFrames::Answer> ask(FlasherFrames::Frame frame, int attempts = 0, int waitMs = 0,
                                             bool evenWhenStopped = false);
    // The answers in what came so far; bytes that begin no answer are passed over.
    std::vector<FlasherFrames::Answer> takeAnswers(int ms);
    bool fail(const std::string& reason);
    // The host's end back at the rate the bootloader synchronised at.
    void restoreRate();
    enum class RateMove { Holds, Refused, DidNotHold, LinkRefused, Gone };
    // Both ends to rate, confirmed at it; else both back where they were.
    RateMove moveRate(uint32_t rate);
    // One rate of the ladder down (at worst the bootloader's); false where none holds.
    bool lowerRate();

    BootSession& FSession;
    const Devices::DeviceInfo& FChip;
    FlasherLoad FLoad;
    State FState = State::Idle;
    bool FGoSent = false;
    bool FCameBack = false;
    bool FFlashRefused = false;
    uint32_t FFlashErrorFlags = 0;
    bool FRefusedErase = false;
    uint32_t FFlashErrorAddress = 0;
    uint16_t FUnorderedSequence = 0x8000; // apart from the ordered frames' numbers, for the log
    uint32_t FBootloaderRate = 0;
    uint32_t FRate = 0;
    std::string FReceived;
};
