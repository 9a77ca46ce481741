#include "GetChecksumWay.h"

#include "BootFrames.h"
#include "CommandRun.h"

std::optional<uint32_t> GetChecksumWay::crcOf(uint32_t address, uint32_t length)
{
    CommandRun& run = FRun;
    run.sendCmd(Opcode::GetChecksum);
    const bool accepted = run.ackedWithin(run.FSetup.timing.readCommandAckMs, "GET CHECKSUM");
    FCommandRefused = !accepted && run.FRefused;
    if (!accepted)
        return std::nullopt;
    run.sendFrame(BootFrames::address(address));
    if (!run.ackedWithin(run.FSetup.timing.readAddressAckMs, "the GET CHECKSUM address"))
        return std::nullopt;
    // The size in 32-bit words, then the CRC unit's polynomial and initial value, each
    // acknowledged; a chip whose unit cannot change them takes the values and ignores them.
    run.sendFrame(BootFrames::word32(length / 4));
    if (!run.ackedWithin(run.FSetup.timing.readAddressAckMs, "the GET CHECKSUM size"))
        return std::nullopt;
    run.sendFrame(BootFrames::word32(chipCrcPolynomial));
    if (!run.ackedWithin(run.FSetup.timing.readAddressAckMs, "the GET CHECKSUM polynomial"))
        return std::nullopt;
    run.sendFrame(BootFrames::word32(chipCrcInitial));
    // The initial value's ACK, the ACK once the chip has its CRC, the CRC: in any number of pieces.
    std::string answer;
    if (!run.receiveAckAndBytes(6, run.FSetup.timing.checksumAnswerMs + run.lineMs(7), "the GET CHECKSUM initial value",
                                answer))
        return std::nullopt;
    if (static_cast<unsigned char>(answer[0]) != BootByte::Ack) {
        run.noteFailure("the GET CHECKSUM range", answer);
        return std::nullopt;
    }
    answer.erase(0, 1);
    uint32_t crc = 0;
    unsigned char sum = 0;
    for (size_t i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>(answer[i]);
        crc = crc << 8 | byte;
        sum ^= byte;
    }
    if (sum != static_cast<unsigned char>(answer[4])) {
        // A damaged answer must never pass for a CRC, right or wrong.
        run.FFailure.reason = "the chip's CRC answer to GET CHECKSUM fails its check byte (" +
                             BootFrames::replyText(answer) + ")";
        return std::nullopt;
    }
    return crc;
}
