#pragma once
#include "BoardIdentity.h"
#include "BootCmd.h"
#include "RunOperation.h"
#include "LinkResult.h"
#include "RunResult.h"
#include "TimeFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What told an upload's verify that the flash holds the image: the bytes read back, or
// the chip's own CRC of them.
enum class VerifyWay { ReadBack, ChipCrc };

// How a step that asked the chip for something failed: no answer in time, a refusal
// (NACK), or not asked at all (nothing to ask it with, or a plan it cannot take).
enum class StepFailure { None, NoAnswer, Refused, NotAsked };

// How an upload writes the image.
struct WritePath {
    bool flasher = false;
    uint32_t baud = 0;
    bool compressed = false;
    std::string why; // the ROM bootloader's: why not the flasher
};

// What became of the serial number an upload went to write.
enum class SerialNumberState {
    Confirmed,   // written and read back
    Unconfirmed, // its WRITE MEMORY went out and was not refused, yet it was not read back as
                 // written: the board may hold it, so it is the board's and no other's
    NotWritten,  // refused, or never sent: the board does not hold it
};

// What a command run reports, step by step, each call on the owner's main thread while
// the run's worker waits. Every step does nothing unless a front end overrides it: a front
// end shows what it shows, and a new step is declared here once.
class RunObserver {
public:
    virtual ~RunObserver() = default;

    // Opening the link, and what came of it; serialDevice: a serial port of this
    // computer (LinkCapabilities), whose refusal is shown by its number.
    virtual void connecting() {}
    virtual void linkOpened(const std::string& /*port*/, const LinkResult& /*result*/, bool /*serialDevice*/) {}
    // The link opened without the low latency it asked for (why): every reply may wait
    // for the adapter's latency timer.
    virtual void lowLatencyUnavailable(const std::string& /*why*/) {}
    // The target answered the synchronisation, or never did.
    virtual void connected() {}
    virtual void connectTimedOut(const std::string& /*reason*/) {}

    // The start-up exchanges and their commands: the reply as text, and what it says.
    virtual void commandList(const std::string& /*reply*/, const std::string& /*eraseCommand*/, bool /*failed*/) {}
    virtual void bootloaderVersion(const std::string& /*reply*/, bool /*failed*/) {}
    virtual void chipId(const std::string& /*reply*/, const std::string& /*id*/, bool /*failed*/) {}
    // After a good GET ID of a chip the device table knows.
    virtual void chipIdentified(const std::string& /*name*/, uint32_t /*flashKb*/) {}

    virtual void eraseStarted(StepFailure /*failure*/) {}
    virtual void eraseEnded(DayCount /*took*/, StepFailure /*failure*/) {}
    // Which way an upload writes: path.flasher, the flasher in the chip's RAM at
    // path.baud, its frames compressed or not; else the ROM bootloader, for path.why.
    virtual void writePathChosen(const WritePath& /*path*/) {}
    virtual void writeStarted(const std::string& /*chipId*/, bool /*failed*/) {}
    // Percent of the image's bytes written so far.
    virtual void blockWritten(int64_t /*percent*/, DayCount /*elapsed*/, bool /*failed*/) {}
    virtual void writeEnded(DayCount /*took*/, bool /*failed*/) {}
    // Verify and read back: percent of their bytes read so far.
    virtual void readProgress(int64_t /*percent*/, DayCount /*elapsed*/) {}
    // firstBad: the first byte that differs or could not be read; meaningful when failed.
    virtual void verified(uint32_t /*firstBad*/, DayCount /*took*/, bool /*failed*/, VerifyWay /*way*/) {}
    // The chip's CRC of written flash from address on differs from the image's; sector:
    // the page or sector those bytes are in, where the device table knows the chip. The
    // verify then reads them back for the first byte that differs.
    virtual void crcDiffered(uint32_t /*address*/, uint32_t /*length*/, std::optional<uint32_t> /*sector*/) {}
    // Re-flashing what changed: of the total pages or sectors the image touches, unchanged
    // ones already hold the image and are neither erased nor written.
    virtual void unchangedSkipped(uint32_t /*unchanged*/, uint32_t /*total*/) {}
    // Re-flashing what changed could not learn the chip's CRC (why): everything is erased and written.
    virtual void changedOnlyUnavailable(const std::string& /*why*/) {}
    // data: what was read from address on; when failed, the read failed at address + data.size().
    virtual void readEnded(uint32_t /*address*/, const std::string& /*data*/, DayCount /*took*/, bool /*failed*/) {}
    virtual void goEnded(bool /*failed*/) {}
    // An upload, before it erases anything: what the board is.
    virtual void boardIdentified(const BoardIdentity& /*board*/) {}
    // After the image was verified: the serial number written at address, and whether it
    // read back (the run's error says why not).
    virtual void serialNumberWritten(uint64_t /*number*/, uint32_t /*address*/, SerialNumberState /*state*/) {}
    // A try got no answer to the synchronisation, or lost its link: try nextTry of tries
    // follows, with the same reset into the bootloader. failedTry: how that try ended.
    virtual void retrying(int /*nextTry*/, int /*tries*/, const RunResult& /*failedTry*/) {}

    // A board control of the run failed, or the link cannot do one that was asked for.
    virtual void boardControlFailed(const std::string& /*reason*/) {}
    // A protection command ended; the chip resets itself after a good one.
    virtual void protectionChanged(RunOperation /*command*/, bool /*failed*/) {}
    // The chip has left its bootloader, or may have (it reset itself after a protection
    // command; a run stopped while a program of its ran in RAM), where the link could not
    // bring it back: the user has to reset the board into it before the next command.
    virtual void chipOutsideBootloader() {}
    // The chip refused a command the way a protected chip does; text says which
    // protection and what lifts it.
    virtual void chipProtected(const std::string& /*text*/) {}
    // The option bytes read from address, and what they say; nothing when failed.
    virtual void optionBytesRead(uint32_t /*address*/, const std::string& /*bytes*/,
                                 const std::vector<std::string>& /*meaning*/, bool /*failed*/) {}

    // The firmware file was missing or refused (or does not fit the chip's flash);
    // nothing was written to the target.
    virtual void fileRefused(const std::string& /*reason*/) {}
    // Something the run passed over that a user chasing a fault may want to know: a
    // reply that came twice, bytes no command asked for.
    virtual void debugNote(const std::string& /*text*/) {}
    // The run's last step on its link; reason: the run's error text, if any.
    virtual void disconnected(const std::string& /*reason*/, bool /*failed*/) {}
    // The run has ended: its last step has been reported and its thread is gone.
    virtual void ended(const RunResult& /*result*/) {}
};
