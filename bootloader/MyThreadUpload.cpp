// The upload: the image is written block by block with WRITE MEMORY.
#include "BootFrames.h"
#include "HexFile.h"
#include "MyThreadU.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr size_t blockSize = 256;
}

bool TMyThread::LoadImage()
{
    const auto start = static_cast<uint32_t>(FWsadAddressStart);
    ImageLoad load = FWsadIsHEX ? HexFile::LoadHexFile(FWsadPAthName, start) : LoadBinFile(FWsadPAthName, start);
    if (!load.ok) {
        FLastErrorDesc = load.error;
        Raise(OnFileError, load.error);
        return false;
    }
    FImage = std::move(load.image);
    return true;
}

bool TMyThread::WriteStepAcked(int ms)
{
    const std::string reply = Receive(ms);
    return !reply.empty() && static_cast<unsigned char>(reply[0]) == BootByte::Ack && FLastError == 0;
}

void TMyThread::CmdUpload()
{
    CmdGet();
    CmdGetId();
    CmdErase();
    FWsadLengthMax = FWsadLength = static_cast<int64_t>(FImage.size());
    FWsadWriteTime = 0;
    FstartTime = std::chrono::steady_clock::now();
    bool firstBlock = true;
    for (const ImageSegment& segment : FImage.segments) {
        FWsadCurrentAddress = segment.address;
        // Blocks never cross the end of a segment: the bytes between segments stay untouched.
        for (size_t offset = 0; offset < segment.bytes.size();) {
            if (FStop.isSet())
                return;
            SendCmd(bcWriteMemory);
            bool acked = WriteStepAcked(FTiming.writeCommandAckMs);
            if (acked) {
                FTimeout = false;
                if (firstBlock)
                    Raise(OnWriteStart, FChipID, FTimeout);
                firstBlock = false;
                SendWriteAddress();
                acked = WriteStepAcked(FTiming.writeAddressAckMs);
            }
            if (acked) {
                const size_t n = std::min(blockSize, segment.bytes.size() - offset);
                SendWriteBlock(segment.bytes.substr(offset, n));
                offset += n;
                acked = WriteStepAcked(FTiming.writeDataAckMs);
            }
            if (!acked) {
                FTimeout = true;
                Raise(OnWriteEnd, FWsadWriteTime, FTimeout);
                return;
            }
            FTimeout = false;
        }
    }
    Raise(OnWriteEnd, FWsadWriteTime, FTimeout);
    if (FAutoStart)
        CmdGo();
}

void TMyThread::SendWriteAddress()
{
    DataLink().SendString(BootFrames::address(static_cast<uint32_t>(FWsadCurrentAddress)));
}

void TMyThread::SendWriteBlock(const std::string& block)
{
    const auto n = static_cast<int64_t>(block.size());
    FWsadLength -= n;
    FWsadCurrentAddress += n;
    // Counts the block about to go; halves round to even.
    FWsadWriteProgress = static_cast<int32_t>(
        std::nearbyint(100.0 * static_cast<double>(FWsadLengthMax - FWsadLength) / static_cast<double>(FWsadLengthMax)));
    FTimeout = false;
    FWsadWriteTime = toTTime(std::chrono::steady_clock::now() - FstartTime);
    Raise(OnWriteProgressCmd, static_cast<int64_t>(FWsadWriteProgress), FWsadWriteTime, FTimeout);
    if (!FisUart)
        FUDP1->SendString("AT+PROGBARPR=" + std::to_string(FWsadWriteProgress) + ",0");
    DataLink().SendString(BootFrames::dataBlock(block));
}
