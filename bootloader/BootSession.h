#pragma once
#include "BoardLink.h"
#include "BootCmd.h"
#include "BootTiming.h"
#include "RunFailure.h"

#include <cstdint>
#include <string>
#include <string_view>

// A bootloader session: the link to a chip in its ROM bootloader, the framed exchanges
// with it and their timing, and the run's failure. Ways to learn the chip's CRC (and the
// programs they load) run their exchanges through it and nothing else.
class BootSession {
public:
    virtual ~BootSession() = default;

    virtual const BootTiming& timing() const = 0;
    virtual RunFailure& failure() = 0;
    virtual bool stopAsked() const = 0;
    // Waits ms, less when a stop is asked.
    virtual void pause(int ms) = 0;
    virtual BoardLink& link() = 0;
    // How long count bytes take on the target's UART.
    virtual int lineMs(size_t count) const = 0;

    virtual void sendCommand(Opcode code) = 0;
    virtual void sendFrame(const std::string& frame) = 0;
    // Bytes for a program in the chip's RAM that answers while more are sent: what came
    // meanwhile is left for the next receive, not taken for a stray reply.
    virtual void sendToProgram(const std::string& bytes) = 0;
    // What came within ms (may be empty: the failure's reason says why where the link broke).
    virtual std::string receive(int ms) = 0;
    // The last receive failed for another reason than a time-out.
    virtual bool linkBroke() const = 0;
    // The target sent what no exchange asked for: nothing it says can be trusted.
    virtual bool protocolBroken() const = 0;
    // Exactly one ACK within ms; otherwise the failure's reason says what came instead.
    virtual bool ackedWithin(int ms, const char* step) = 0;
    // Whether the last ackedWithin got a NACK.
    virtual bool lastRefused() const = 0;
    // An ACK and exactly count bytes after it within ms; false with the failure's reason otherwise.
    virtual bool receiveAckAndBytes(size_t count, int ms, const char* step, std::string& data) = 0;
    // The failure's reason says the reply to step was not what it should be.
    virtual void noteFailure(const std::string& step, const std::string& reply) = 0;
    // One WRITE MEMORY of at most 256 bytes.
    virtual bool writeMemory(uint32_t address, std::string_view bytes) = 0;
    // GO: the chip runs what address holds (a vector table) once both exchanges are acknowledged.
    virtual bool startAt(uint32_t address) = 0;
    // Resets the chip into its bootloader through the board's lines.
    virtual bool enterBootloader() = 0;
    // Synchronises with a chip that restarted in its bootloader within the run.
    virtual bool synchroniseAgain() = 0;
    // A line for the debug log.
    virtual void debugNote(const std::string& text) = 0;
};
