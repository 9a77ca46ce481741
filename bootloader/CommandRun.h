#pragma once
#include "BoardLink.h"
#include "BootCmd.h"
#include "BootSession.h"
#include "BootTiming.h"
#include "Chip.h"
#include "ChipCrc.h"
#include "ErasePlan.h"
#include "Flasher.h"
#include "FirmwareImage.h"
#include "ImageKind.h"
#include "MainThread.h"
#include "RunFailure.h"
#include "RunObserver.h"
#include "RunOperation.h"
#include "RunResult.h"
#include "RunSetup.h"
#include "SerialNumbers.h"
#include "StopFlag.h"
#include "TimeFormat.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <string>
#include <vector>

struct WriteBlock;

// One bootloader command against an STM32 target, on a worker thread of its own,
// from opening the link to closing it. Every step is reported to the run's observers,
// on the main thread while the worker waits. Make one with create for
// each command; it keeps itself alive until its run has ended. It is the bootloader
// session its ways to learn the chip's CRC run through: that interface is the run's own
// thread's (an observer's step while the run waits for it), never another's.
class CommandRun : public std::enable_shared_from_this<CommandRun>, public BootSession {
public:
    static std::shared_ptr<CommandRun> create(MainThread& mainThread, RunSetup setup = {});
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;

    // What the run does; change it before start, never during a run.
    RunSetup& setup() { return FSetup; }
    const RunSetup& setup() const { return FSetup; }
    // Makes the run's link in place of the setup's link settings (a test's scripted link).
    // The link is opened by the run and closed at its end.
    void setLinkFactory(LinkFactory f) { FLinkFactory = std::move(f); }
    // Start the program with GO after a complete upload; unlike the rest of the setup,
    // this may change during a run (the window's box).
    void setAutoStart(bool v) { FAutoStart = v; }

    // Asks a running command to end; safe from any thread. The run clears it when it starts.
    void setThreadStop(bool v);
    bool threadStop() const { return FStop.isSet(); }

    // Starts the run. The observers' ended follows on the main thread after its last step.
    void start();

    // Each observer hears every step, in the order added; add them before start. The run
    // keeps them until it has ended.
    void addObserver(std::shared_ptr<RunObserver> observer) { FObservers.push_back(std::move(observer)); }

private:
    // The session.
    const BootTiming& timing() const override { return FSetup.timing; }
    RunFailure& failure() override { return FFailure; }
    bool stopAsked() const override { return FStop.isSet(); }
    bool protocolBroken() const override { return !FProtocolError.empty(); }
    bool lastRefused() const override { return FRefused; }
    bool synchroniseAgain() override { return synchronise(false); }
    void debugNote(const std::string& text) override { tell(&RunObserver::debugNote, text); }

    CommandRun(MainThread& mainThread, RunSetup setup);

    void execute();
    // Whether the try that just ended may be tried again.
    bool mayTryAgain() const;
    // A new try starts as the first did: nothing of the last one's link or failure carries over.
    void resetForTry();
    void runCommand();
    void runOnLink();
    RunResult endResult() const;
    // The image cannot be written: the run fails before the target is touched (or erased).
    void refuseFile(const std::string& reason);
    bool openLink();
    void runBoardControl();
    bool boardControlDone(const ControlResult& result, bool asked);
    bool enterBootloader() override;
    void leaveBootloader();
    // announce: tell the front ends of the connection, or that none came; not when the
    // chip restarted in its bootloader within the run's own exchange (the check
    // program's reset), which reports its own failure.
    bool synchronise(bool announce = true);
    // After the synchronisation: lets the answers to the outstanding 0x7F bytes (sent
    // again where the first answer was late) pass, within the synchronisation's wait.
    void letSyncAnswersPass(int outstanding);
    void dispatch();
    void closeLink();

    // Link operations shared by the exchanges.
    BoardLink& link() override { return *FLink; }
    const BoardLink& link() const { return *FLink; }
    void sendCommand(Opcode code) override;
    void sendFrame(const std::string& frame) override;
    void sendToProgram(const std::string& bytes) override { link().sendString(bytes); }
    std::string receive(int ms) override;
    // The last receive failed for another reason than a time-out: the link's text is the run's.
    bool linkBroke() const override;
    // Whether the link received this datagram already (among the remembered ones).
    bool seenBefore(const std::string& datagram) const;
    // Whether reply, the last datagram received, repeats one received before it.
    bool repeatsEarlierReply(const std::string& reply) const;
    std::string repeatNote(const std::string& reply) const;
    // Collecting a reply on a datagram link: pieces at its front that repeat earlier
    // replies are noted in repeats, and dropped once the bytes after them begin with the
    // ACK of a reply of their own.
    void addReplyPiece(std::string& reply, const std::string& piece, std::vector<size_t>& repeats) const;
    bool dropRepeatAhead(std::string& reply, std::vector<size_t>& repeats);
    std::string collectReply(Opcode command);
    bool replyIsGood(Opcode command, const std::string& reply);
    std::string shapeFault(Opcode command, const std::string& body);
    void checkNothingUnasked();
    // False (and the run's error text) when a datagram link's replies were read out of step.
    bool checkRepliesInStep();
    // After a reply that must be the last before the chip resets: nothing more came (a
    // byte stream waits a moment for it); false with the run's error text otherwise.
    bool nothingMoreAfterReply();
    // checkRepliesInStep, and no reply came twice during the run.
    bool readBytesTrustworthy();
    // Fails the run: bytes were read while replies came twice.
    void noteUntrustedRead();
    // A debug line for something the run passed over, which it counts.
    void noteDropped(const std::string& what);
    void noteFailure(const std::string& step, const std::string& reply) override;
    void pause(int ms) override { FStop.waitFor(ms); }

    // Exchanges.
    void cmdGet();
    void cmdGetVersion();
    void cmdGetId();
    void cmdErase();
    void cmdGo(uint32_t address);
    // GO's two exchanges: the chip runs what address holds (a vector table) once both are acknowledged.
    bool startAt(uint32_t address) override;

    // Protection.
    void cmdProtection(RunOperation code);
    void cmdOptionBytes();
    bool offered(Opcode code) const;
    // A READ, WRITE or ERASE command byte was refused after a good start-up: the chip is
    // read-protected. Says so once, and makes it the run's error text.
    void noteReadProtection();
    // A WRITE block or an ERASE list was refused at address.
    void noteWriteProtection(const std::string& what);
    // Erase.
    // The erase command the GET reply offers; nothing (and the run's error text) when none.
    std::optional<Opcode> eraseCommandOffered();
    bool cmdEraseFixed(Opcode code);
    bool runErase(Opcode code, const std::vector<EraseStep>& steps);
    enum class EraseWait { Done, Failed, Stopped };
    EraseWait awaitErase(std::chrono::milliseconds longest);

    // Reading the target's memory.
    static constexpr size_t largestRead = 256; // the most bytes one READ MEMORY returns
    const Chip* identifyChip();
    // Exactly one ACK within ms; otherwise the run's error text says what came instead.
    bool ackedWithin(int ms, const char* step) override;
    bool readMemory(uint32_t address, size_t count, std::string& data, bool refusalMeansProtection = true);
    // An ACK and exactly count bytes after it, in any number of pieces, within ms; false
    // with the run's error text naming step otherwise.
    bool receiveAckAndBytes(size_t count, int ms, const char* step, std::string& data) override;
    int readDataMs(size_t count) const;
    int lineMs(size_t count) const override;
    bool verifyBlocks(const std::vector<WriteBlock>& blocks);

    // The chip's CRC of its own memory (CommandRunCrc.cpp).
    // The fastest honest way this chip offers to learn its CRC of its memory; none: read back.
    std::unique_ptr<ChipCrcWay> chipCrcWayOffered();
    // Verifies what was written by the chip's CRC where it offers one, else by reading it back.
    bool verify(const std::vector<WriteBlock>& blocks);
    bool verifyByCrc(const std::vector<WriteBlock>& blocks, ChipCrcWay& way);
    // The first byte of range that the flash does not hold: its CRC per page (or sector)
    // finds the page, reading that back finds the byte; nothing when all of it matches.
    std::optional<uint32_t> firstDifference(const WriteBlock& range, ChipCrcWay& way);
    // After a way gave no CRC (why: the run's error it left): true, the failure cleared,
    // where the way is fallible, the chip back in its bootloader and the link sound, so
    // the run can go on without the CRC; false, the run failed, otherwise.
    bool goOnWithoutCrc(ChipCrcWay& way, std::string& why);
    std::optional<uint32_t> firstDifferenceReadBack(uint32_t address, std::string_view expected);
    // Of the pages the image touches, those whose CRC says they hold the image already
    // (the erased byte where it has no data); nothing when the CRCs cannot be had or
    // trusted (the log says why: a full upload follows), or when the run has failed.
    std::optional<std::vector<uint32_t>> unchangedPages(const Chip& chip, const std::vector<uint32_t>& touched);
    void cmdReadBack();

    // The board's identity for the record, and its unique id where asked for.
    void identifyBoard();
    std::string readUniqueId(const Chip* chip, std::string& missing);
    // Whether the setup's gate lets the board be written; false with the run's error text.
    bool boardAdmitted();

    // Serial numbers.
    // Whether the board may get a number and its place is free: checked before the erase.
    bool serialNumberMayBeWritten();
    // The place the number's bytes take, widened to the chip's write unit.
    std::pair<uint32_t, uint32_t> serialNumberSpan() const;
    bool writeSerialNumber();
    bool failSerialNumber(const std::string& reason);
    // How one WRITE MEMORY went: acknowledged; refused, or never sent (the chip did not
    // take it); or sent and then neither acknowledged nor refused (it may hold it).
    enum class BlockWrite { Acknowledged, Refused, InDoubt };
    BlockWrite writeMemoryBlock(uint32_t address, const std::string& bytes, const char* what);

    // Upload.
    bool loadFirmware();
    void cmdUpload();
    // keep: the pages a re-flash of what changed erased; the blocks outside them are not written.
    bool eraseForImage(std::optional<char>& erasedByte, std::optional<std::vector<Devices::Page>>& keep);
    // Erases the pages the image touches whose CRC says they do not hold it yet.
    bool eraseChangedPages(const Chip& chip, Opcode code, std::optional<char>& erasedByte,
                           std::optional<std::vector<Devices::Page>>& keep);
    bool sendBlocks(const std::vector<WriteBlock>& blocks);
    // Erases, writes and verifies through the ROM bootloader's commands.
    bool uploadByBootloader();

    // The upload through the flasher in the chip's RAM (CommandRunFlasher.cpp).
    enum class FlasherUpload { Written, Failed, NotUsed };
    // NotUsed: the flasher does not suit the chip, or could not start, or stopped where the
    // chip came back into its bootloader: the ROM bootloader writes (all of) the image.
    FlasherUpload uploadByFlasher();
    // The flasher's load for this chip, or why not.
    std::variant<FlasherLoad, std::string> flasherChoice(const Chip* chip);
    // The pages the flasher erases and writes, and those it keeps; false: refused or failed.
    bool flasherPages(const Chip& chip, std::vector<uint32_t>& rewrite, std::vector<uint32_t>& kept);
    uint32_t lineBaud() const;
    // One WRITE MEMORY of at most 256 bytes, with nothing told to the observers.
    bool writeMemory(uint32_t address, std::string_view bytes) override;
    void sendWriteAddress();
    void sendWriteBlock(std::string_view block);

    // Reports a step to every observer on the main thread, and waits until they have seen it.
    template <class... Params, class... Args>
    void tell(void (RunObserver::*step)(Params...), const Args&... args)
    {
        FMain.invoke([&] {
            for (const auto& observer : FObservers)
                ((*observer).*step)(args...);
        });
    }

    MainThread& FMain;
    RunSetup FSetup;
    std::vector<std::shared_ptr<RunObserver>> FObservers;
    LinkFactory FLinkFactory;
    std::unique_ptr<BoardLink> FLink;
    // Bytes the target sent that no exchange asked for, on a byte stream: the line is
    // not a bootloader that answers its commands. Every later wait fails at once.
    std::string FProtocolError;
    // The last datagrams a datagram link received, to tell a repeat from a reply.
    static constexpr size_t datagramsRemembered = 64;
    std::deque<std::string> FDatagramsSeen;
    int FRepliesDropped = 0;
    bool FRepliesChecked = false; // checkRepliesInStep found them in step, and nothing was sent since
    bool FLeaveBootloader = false; // the run put the target into its bootloader
    std::string FResultString;
    RunFailure FFailure; // why the try failed, for the run's result
    DayCount FEraseTime = 0;
    LinkResult FLinkResult; // the link's last open or receive
    StopFlag FStop;
    std::optional<Opcode> FLastEraseCmd; // the erase command the last good GET reply offered
    std::string FLastEraseCmdHex;
    std::string FCommandsOffered; // the command codes of the last good GET reply
    std::optional<unsigned char> FBootloaderVersion; // as the last good GET reply said
    bool FProtectionNoted = false;
    bool FRefused = false; // the last ackedWithin got a NACK
    std::string FChipID;
    bool FBlockEventOnStart = false;
    std::atomic<bool> FAutoStart{false};
    bool FSerialNumberKept = false; // the board holds its serial number, or may: it is never tried again
    std::string FUniqueId; // as boardIdentified gave it
    // Why a unique id the device table locates could not be read (or trusted); empty when
    // it was read, or when there is none to read.
    std::string FUniqueIdUnread;
    // The chip of FChipID, looked up (and its flash size read) once per chip id.
    std::optional<std::string> FChipLookedUpFor;
    std::optional<Chip> FChip;
    std::shared_ptr<const FirmwareImage> FImage;
    int64_t FBytesLeft = 0;
    int64_t FBytesTotal = 0;
    int64_t FWriteAddress = 0;
    int32_t FWriteProgress = 0;
    DayCount FWriteTime = 0;
    std::chrono::steady_clock::time_point FWriteStart;
};
