#pragma once
#include "CheckProgram.h"
#include "CheckProgramFrames.h"
#include "ChipCrc.h"
#include "DeviceTable.h"

#include <cstdint>
#include <optional>
#include <string>

class BootSession;

// The chip's CRC from the check program (chipcode/): the first request writes it into
// the chip's RAM and starts it with GO, each request asks it over its own frames, and
// finish() has it reset the chip into its bootloader, which the run synchronises with
// again. Used on the run's worker, between the run's exchanges, while its bootloader is
// synchronised and idle.
class CheckProgramWay : public ChipCrcWay {
public:
    CheckProgramWay(BootSession& session, const Devices::DeviceInfo& chip);
    // Whether the chip's row leaves the program room above the bootloader's RAM.
    static bool fits(const Devices::DeviceInfo& chip) { return checkProgramFor(chip).has_value(); }

    std::string_view name() const override { return "check program"; }
    std::optional<uint32_t> crcOf(uint32_t address, uint32_t length) override;
    // Also after a failed crcOf: the program is asked to reset the chip all the same.
    bool finish() override;
    int overheadMs() const override;
    bool fallible() const override { return true; }

private:
    enum class State { Idle, StartFailed, Running, Finished };

    bool start();
    // Asks, and asks again where the answer was lost or damaged. Empty with fault saying
    // what became of the last answer when none came whole.
    std::optional<CheckProgramFrames::Answer> ask(const CheckProgramFrames::Answer& request, uint32_t length,
                                                  uint32_t initialCrc, std::string& fault);
    // The answer to request (its sequence number, kind and address); answers to earlier
    // requests that come late are passed over.
    std::optional<CheckProgramFrames::Answer> awaitAnswer(const CheckProgramFrames::Answer& request, std::string& fault);
    // Drops what is still on its way, so that a request asked again starts on a quiet line.
    void quietLine();
    bool fail(const std::string& reason);

    BootSession& FSession;
    const Devices::DeviceInfo& FChip;
    State FState = State::Idle;
    bool FGoSent = false;   // the program may be running, even where GO's last ACK never came
    bool FCameBack = false; // finish() found the chip in its bootloader again
    uint8_t FSequence = 0;
};
