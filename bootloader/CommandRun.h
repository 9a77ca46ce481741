#pragma once
#include "BoardLink.h"
#include "BootCmd.h"
#include "BootTiming.h"
#include "Chip.h"
#include "ChipCrc.h"
#include "ErasePlan.h"
#include "FirmwareImage.h"
#include "ImageKind.h"
#include "MainThread.h"
#include "RunObserver.h"
#include "RunResult.h"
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
#include <string>
#include <vector>

struct WriteBlock;

// One bootloader command against an STM32 target, on a worker thread of its own,
// from opening the link to closing it. Every step is reported to the run's observers,
// on the main thread while the worker waits. Make one with Create for
// each command; it keeps itself alive until its run has ended.
class CommandRun : public std::enable_shared_from_this<CommandRun> {
public:
    static std::shared_ptr<CommandRun> Create(MainThread& mainThread);
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;

    // Configuration: set before Start, never during a run.
    // Makes the run's link; the link is opened by the run and closed at its end.
    void SetLinkFactory(LinkFactory f) { FLinkFactory = std::move(f); }
    void SetGoCommandAddress(int64_t v) { FGoCommandAddress = v; }
    int64_t GoCommandAddress() const { return FGoCommandAddress; }
    void SetFirmwarePath(std::string v) { FFirmwarePath = std::move(v); }
    const std::string& FirmwarePath() const { return FFirmwarePath; }
    void SetImageKind(ImageKind v) { FImageKind = v; }
    void SetRawImageAddress(int64_t v) { FRawImageAddress = v; }
    // An image read and accepted already (targets flashed together share it); the
    // file settings above are then not read.
    void SetImage(std::shared_ptr<const FirmwareImage> v) { FImage = std::move(v); }
    int64_t RawImageAddress() const { return FRawImageAddress; }
    // Start the program with GO after a complete upload; may change during a run.
    void SetAutoStart(bool v) { FAutoStart = v; }
    // Verify what an upload wrote, by the fastest honest way the chip offers (its CRC,
    // else reading it back); may change during a run.
    void SetVerify(bool v) { FVerify = v; }
    // Verify by reading every written block back, whatever else the chip offers.
    void SetVerifyByReadBack(bool v) { FVerifyByReadBack = v; }
    // bcWriteMemory leaves pages (or sectors) alone whose CRC says they already hold the
    // image: neither erased nor written.
    void SetChangedOnly(bool v) { FChangedOnly = v; }
    // What bcReadMemory reads: from address (default: the flash start) for length
    // bytes (0: to the end of the flash, which needs a chip the device table knows).
    void SetReadAddress(std::optional<uint32_t> v) { FReadAddress = v; }
    void SetReadLength(uint32_t v) { FReadLength = v; }
    // bcExtendedErase erases these pages (or sectors) only, on a chip the device table
    // knows; sorted, without repeats. Empty: the whole flash.
    void SetErasePages(std::vector<uint32_t> v) { FErasePages = std::move(v); }
    // bcWriteMemory lifts read-out protection first (erasing the whole flash), and goes
    // on in the same run where the link can reset the chip back into its bootloader.
    void SetUnprotectBeforeUpload(bool v) { FUnprotectBeforeUpload = v; }
    // Where --auto-start jumps after an upload; unset: the image's first address.
    void SetGoAddress(std::optional<uint32_t> v) { FGoAddress = v; }
    // The sectors (or pages) bcWriteProtect protects; each below 256.
    void SetProtectSectors(std::vector<uint16_t> v) { FProtectSectors = std::move(v); }
    // bcWriteMemory reads the chip's unique id before it erases (where the device table
    // knows its place), for boardIdentified.
    void SetReadUniqueId(bool v) { FReadUniqueId = v; }
    // bcWriteMemory writes a serial number after the verify; the run refuses (before it
    // erases) a board the numbers refuse, or a place that is not free.
    void SetSerialNumber(std::optional<SerialNumberPlan> v) { FSerialNumber = std::move(v); }
    // Tries after the first when a try gets no answer to the synchronisation or loses its
    // link (never once the board holds a serial number); each one resets the board again.
    void SetRetries(int v) { FRetries = v; }
    void SetCommand(TBootCmd v) { FCommand = v; }
    TBootCmd Command() const { return FCommand; }
    void SetTiming(const BootTiming& t) { FTiming = t; }

    // Asks a running command to end; safe from any thread. The run clears it when it starts.
    void SetThreadStop(bool v);
    bool ThreadStop() const { return FStop.isSet(); }

    // Starts the run. The observers' ended follows on the main thread after its last step.
    void Start();

    // Each observer hears every step, in the order added; add them before Start. The run
    // keeps them until it has ended.
    void AddObserver(std::shared_ptr<RunObserver> observer) { FObservers.push_back(std::move(observer)); }

private:
    friend class GetChecksumWay;
    // A way to learn the chip's CRC that runs its own exchanges within the run.
    friend class CheckProgramWay;

    explicit CommandRun(MainThread& mainThread);

    void Execute();
    // Whether the try that just ended may be tried again.
    bool MayTryAgain() const;
    // A new try starts as the first did: nothing of the last one's link or failure carries over.
    void ResetForTry();
    void RunCommand();
    void RunOnLink();
    RunResult EndResult() const;
    // The image cannot be written: the run fails before the target is touched (or erased).
    void RefuseFile(const std::string& reason);
    bool OpenLink();
    void RunBoardControl();
    bool BoardControlDone(const ControlResult& result, bool asked);
    bool EnterBootloader();
    void LeaveBootloader();
    // announce: tell the front ends of the connection, or that none came; not when the
    // chip restarted in its bootloader within the run's own exchange (the check
    // program's reset), which reports its own failure.
    bool Synchronise(bool announce = true);
    void Dispatch();
    void CloseLink();

    // Link operations shared by the exchanges.
    BoardLink& DataLink() const { return *FLink; }
    void SendCmd(unsigned char code);
    void SendFrame(const std::string& frame);
    std::string Receive(int ms);
    // The last receive failed for another reason than a time-out: the link's text is the run's.
    bool LinkBroke() const;
    // Whether the link received this datagram already (among the remembered ones).
    bool SeenBefore(const std::string& datagram) const;
    // Whether reply, the last datagram received, repeats one received before it.
    bool RepeatsEarlierReply(const std::string& reply) const;
    std::string RepeatNote(const std::string& reply) const;
    // Collecting a reply on a datagram link: pieces at its front that repeat earlier
    // replies are noted in repeats, and dropped once the bytes after them begin with the
    // ACK of a reply of their own.
    void AddReplyPiece(std::string& reply, const std::string& piece, std::vector<size_t>& repeats) const;
    bool DropRepeatAhead(std::string& reply, std::vector<size_t>& repeats);
    std::string CollectReply(TBootCmd command);
    bool ReplyIsGood(TBootCmd command, const std::string& reply);
    std::string ShapeFault(TBootCmd command, const std::string& body);
    void CheckNothingUnasked();
    // False (and the run's error text) when a datagram link's replies were read out of step.
    bool CheckRepliesInStep();
    // After a reply that must be the last before the chip resets: nothing more came (a
    // byte stream waits a moment for it); false with the run's error text otherwise.
    bool NothingMoreAfterReply();
    // CheckRepliesInStep, and no reply came twice during the run.
    bool ReadBytesTrustworthy();
    // Fails the run: bytes were read while replies came twice.
    void NoteUntrustedRead();
    // A debug line for something the run passed over, which it counts.
    void NoteDropped(const std::string& what);
    void NoteFailure(const std::string& step, const std::string& reply);
    void Delay(int ms) { FStop.waitFor(ms); }

    // Exchanges.
    void CmdGet();
    void CmdGetVersion();
    void CmdGetId();
    void CmdErase();
    void CmdGo(uint32_t address);
    // GO's two exchanges: the chip runs what address holds (a vector table) once both are acknowledged.
    bool StartAt(uint32_t address);

    // Protection.
    void CmdProtection(TBootCmd code);
    void CmdOptionBytes();
    bool Offered(TBootCmd code) const;
    // A READ, WRITE or ERASE command byte was refused after a good start-up: the chip is
    // read-protected. Says so once, and makes it the run's error text.
    void NoteReadProtection();
    // A WRITE block or an ERASE list was refused at address.
    void NoteWriteProtection(const std::string& what);
    // Erase.
    // The erase command the GET reply offers; nothing (and the run's error text) when none.
    std::optional<TBootCmd> EraseCommandOffered();
    bool CmdEraseFixed(TBootCmd code);
    bool RunErase(TBootCmd code, const std::vector<EraseStep>& steps);
    enum class EraseWait { Done, Failed, Stopped };
    EraseWait AwaitErase(std::chrono::milliseconds longest);

    // Reading the target's memory.
    static constexpr size_t largestRead = 256; // the most bytes one READ MEMORY returns
    const Chip* IdentifyChip();
    // Exactly one ACK within ms; otherwise the run's error text says what came instead.
    bool AckedWithin(int ms, const char* step);
    bool ReadMemory(uint32_t address, size_t count, std::string& data, bool refusalMeansProtection = true);
    // An ACK and exactly count bytes after it, in any number of pieces, within ms; false
    // with the run's error text naming step otherwise.
    bool ReceiveAckAndBytes(size_t count, int ms, const char* step, std::string& data);
    int ReadDataMs(size_t count) const;
    int LineMs(size_t count) const; // how long count bytes take on the target's UART
    bool VerifyBlocks(const std::vector<WriteBlock>& blocks);

    // The chip's CRC of its own memory (CommandRunCrc.cpp).
    // The fastest honest way this chip offers to learn its CRC of its memory; none: read back.
    std::unique_ptr<ChipCrcWay> ChipCrcWayOffered();
    // Verifies what was written by the chip's CRC where it offers one, else by reading it back.
    bool Verify(const std::vector<WriteBlock>& blocks);
    bool VerifyByCrc(const std::vector<WriteBlock>& blocks, ChipCrcWay& way);
    // The first byte of range that the flash does not hold: its CRC per page (or sector)
    // finds the page, reading that back finds the byte; nothing when all of it matches.
    std::optional<uint32_t> FirstDifference(const WriteBlock& range, ChipCrcWay& way);
    // After a way gave no CRC (why: the run's error it left): true, the failure cleared,
    // where the way is fallible, the chip back in its bootloader and the link sound, so
    // the run can go on without the CRC; false, the run failed, otherwise.
    bool GoOnWithoutCrc(ChipCrcWay& way, std::string& why);
    std::optional<uint32_t> FirstDifferenceReadBack(uint32_t address, std::string_view expected);
    // Of the pages the image touches, those whose CRC says they hold the image already
    // (the erased byte where it has no data); nothing when the CRCs cannot be had or
    // trusted (the log says why: a full upload follows), or when the run has failed.
    std::optional<std::vector<uint32_t>> UnchangedPages(const Chip& chip, const std::vector<uint32_t>& touched);
    void CmdReadBack();

    // The board's identity for the record, and its unique id where asked for.
    void IdentifyBoard();
    std::string ReadUniqueId(const Chip* chip, std::string& missing);

    // Serial numbers.
    // Whether the board may get a number and its place is free: checked before the erase.
    bool SerialNumberMayBeWritten();
    // The place the number's bytes take, widened to the chip's write unit.
    std::pair<uint32_t, uint32_t> SerialNumberSpan() const;
    bool WriteSerialNumber();
    bool FailSerialNumber(const std::string& reason);
    bool WriteMemoryBlock(uint32_t address, const std::string& bytes, const char* what);

    // Upload.
    bool LoadImage();
    void CmdUpload();
    // keep: the pages a re-flash of what changed erased; the blocks outside them are not written.
    bool EraseForImage(std::optional<char>& erasedByte, std::optional<std::vector<Devices::Page>>& keep);
    // Erases the pages the image touches whose CRC says they do not hold it yet.
    bool EraseChangedPages(const Chip& chip, TBootCmd code, std::optional<char>& erasedByte,
                           std::optional<std::vector<Devices::Page>>& keep);
    bool WriteBlocks(const std::vector<WriteBlock>& blocks);
    // One WRITE MEMORY of at most 256 bytes, with nothing told to the observers.
    bool WriteMemory(uint32_t address, std::string_view bytes);
    void SendWriteAddress();
    void SendWriteBlock(std::string_view block);

    // Reports a step to every observer on the main thread, and waits until they have seen it.
    template <class... Params, class... Args>
    void Tell(void (RunObserver::*step)(Params...), const Args&... args)
    {
        FMain.invoke([&] {
            for (const auto& observer : FObservers)
                ((*observer).*step)(args...);
        });
    }

    MainThread& FMain;
    std::vector<std::shared_ptr<RunObserver>> FObservers;
    BootTiming FTiming;
    LinkFactory FLinkFactory;
    std::unique_ptr<BoardLink> FLink;
    // Bytes the target sent that no exchange asked for, on a byte stream: the line is
    // not a bootloader that answers its commands. Every later wait fails at once.
    std::string FProtocolError;
    // The last datagrams a datagram link received, to tell a repeat from a reply.
    static constexpr size_t datagramsRemembered = 64;
    std::deque<std::string> FDatagramsSeen;
    int FRepliesDropped = 0;
    bool FRepliesChecked = false; // CheckRepliesInStep found them in step, and nothing was sent since
    bool FLeaveBootloader = false; // the run put the target into its bootloader
    TBootCmd FCommand = bcNone;
    std::string FResultString;
    int64_t FGoCommandAddress = FlashStart;
    std::string FFirmwarePath;
    ImageKind FImageKind = ImageKind::Bin;
    int64_t FRawImageAddress = 0;
    bool FFailed = false;
    // What ended the run early, for its result.
    bool FFileRefused = false;
    bool FLinkFailed = false;
    DayCount FEraseTime = 0;
    LinkResult FLinkResult; // the link's last open or receive
    std::string FLastErrorDesc; // why the run failed, for its result
    StopFlag FStop;
    TBootCmd FLastEraseCmd = bcNone;
    std::string FLastEraseCmdHex;
    std::string FCommandsOffered; // the command codes of the last good GET reply
    std::optional<unsigned char> FBootloaderVersion; // as the last good GET reply said
    std::vector<uint16_t> FProtectSectors;
    std::vector<uint32_t> FErasePages;
    std::optional<uint32_t> FGoAddress;
    bool FUnprotectBeforeUpload = false;
    bool FProtectionNoted = false;
    bool FRefused = false; // the last AckedWithin got a NACK
    std::string FChipID;
    bool FBlockEventOnStart = false;
    std::atomic<bool> FAutoStart{false};
    std::atomic<bool> FVerify{false};
    bool FReadUniqueId = false;
    std::optional<SerialNumberPlan> FSerialNumber;
    int FRetries = 0;
    bool FNoAnswer = false;   // the try got no answer to the synchronisation
    bool FLinkDropped = false; // a receive of the try failed for another reason than a time-out
    bool FSerialNumberKept = false; // the board holds its serial number: it is never tried again
    std::string FUniqueId; // as boardIdentified gave it
    std::atomic<bool> FVerifyByReadBack{false};
    bool FChangedOnly = false;
    std::optional<uint32_t> FReadAddress;
    uint32_t FReadLength = 0;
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
