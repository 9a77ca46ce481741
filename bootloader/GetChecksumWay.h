#pragma once
#include "ChipCrc.h"

class BootSession;

// The chip's CRC from its bootloader's own GET CHECKSUM (0xA1), where GET lists it: the
// command, the address and the length (a multiple of 4), each acknowledged, then the
// CRC high byte first and the XOR of its four bytes.
class GetChecksumWay final : public ChipCrcWay {
public:
    explicit GetChecksumWay(BootSession& session) : FSession(session) {}

    std::string_view name() const override { return "GET CHECKSUM 0xA1"; }
    std::optional<uint32_t> crcOf(uint32_t address, uint32_t length) override;
    // The bootloader never left: nothing to do.
    bool finish() override { return true; }
    bool commandRefused() const override { return FCommandRefused; }

private:
    BootSession& FSession;
    bool FCommandRefused = false; // the last GET CHECKSUM byte got a NACK
};
