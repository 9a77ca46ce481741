#include "GetChecksumWay.h"

#include "BootFrames.h"
#include "BootSession.h"

std::optional<uint32_t> GetChecksumWay::crcOf(uint32_t address, uint32_t length)
{
    FSession.sendCommand(Opcode::GetChecksum);
    const bool accepted = FSession.ackedWithin(FSession.timing().readCommandAckMs, "GET CHECKSUM");
    FCommandRefused = !accepted && FSession.lastRefused();
    if (!accepted)
        return std::nullopt;
    FSession.sendFrame(BootFrames::address(address));
    if (!FSession.ackedWithin(FSession.timing().readAddressAckMs, "the GET CHECKSUM address"))
        return std::nullopt;
    // The size in 32-bit words, then the CRC unit's polynomial and initial value, each
    // acknowledged; a chip whose unit cannot change them takes the values and ignores them.
    FSession.sendFrame(BootFrames::word32(length / 4));
    if (!FSession.ackedWithin(FSession.timing().readAddressAckMs, "the GET CHECKSUM size"))
        return std::nullopt;
    FSession.sendFrame(BootFrames::word32(chipCrcPolynomial));
    if (!FSession.ackedWithin(FSession.timing().readAddressAckMs, "the GET CHECKSUM polynomial"))
        return std::nullopt;
    FSession.sendFrame(BootFrames::word32(chipCrcInitial));
    // The initial value's ACK, the ACK once the chip has its CRC, the CRC: in any number of pieces.
    std::string answer;
    const int answerMs = FSession.timing().checksumAnswerMs + FSession.lineMs(7);
    if (!FSession.receiveAckAndBytes(6, answerMs, "the GET CHECKSUM initial value", answer))
        return std::nullopt;
    if (static_cast<unsigned char>(answer[0]) != BootByte::Ack) {
        FSession.noteFailure("the GET CHECKSUM range", answer);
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
        FSession.failure().reason = "the chip's CRC answer to GET CHECKSUM fails its check byte (" +
                             BootFrames::replyText(answer) + ")";
        return std::nullopt;
    }
    return crc;
}
