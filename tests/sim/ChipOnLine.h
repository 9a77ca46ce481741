#pragma once
// A simulated chip fed bytes at times a test sets, and the bootloader frames that load
// and start a program in its RAM.
#include "HexBytes.h"
#include "Options.h"
#include "Target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ChipOnLineHelpers {

using namespace std::chrono_literals;
using Clock = Target::Clock;

inline TargetConfig shaped(std::vector<std::string> args)
{
    args.insert(args.begin(), "serial");
    const CommandLine line = parseCommandLine(args);
    EXPECT_EQ(line.outcome, CommandLine::Outcome::Run) << line.error;
    return line.options.target;
}

inline std::string withXor(const std::string& bytes)
{
    char x = 0;
    for (const char c : bytes)
        x = static_cast<char>(x ^ c);
    return bytes + x;
}

inline std::string addressFrame(uint32_t address)
{
    return withXor({char(address >> 24), char(address >> 16), char(address >> 8), char(address)});
}

// A chip fed bytes at times the test sets: each byte at now, then now moves on by gap.
struct ChipOnLine {
    explicit ChipOnLine(const TargetConfig& config) : target(config, FaultPlan{}) {}

    std::string send(const std::string& bytes, Clock::duration gap = 100us)
    {
        std::string answered;
        for (const char c : bytes) {
            const Answer answer = target.feed(static_cast<uint8_t>(c), now);
            answered += answer.early + answer.bytes;
            if (answer.lineRate)
                lineRate = answer.lineRate;
            now += gap + answer.work;
        }
        return answered;
    }

    // Each piece in turn, and everything answered.
    std::string sendAll(const std::vector<std::string>& pieces)
    {
        std::string answered;
        for (const std::string& piece : pieces)
            answered += send(piece);
        return answered;
    }

    // Synchronises, writes bytes at address with WRITE MEMORY and starts them with GO;
    // every step acknowledged.
    void loadAndStart(uint32_t address, const std::string& bytes)
    {
        std::string acks = send("\x7F");
        for (size_t at = 0; at < bytes.size(); at += 256) {
            const std::string block = bytes.substr(at, 256);
            acks += sendAll({"\x31\xCE", addressFrame(address + static_cast<uint32_t>(at)),
                             withXor(char(block.size() - 1) + block)});
        }
        acks += sendAll({"\x21\xDE", addressFrame(address)});
        const size_t blocks = (bytes.size() + 255) / 256;
        ASSERT_EQ(hex(acks), hex(std::string(1 + 3 * blocks + 2, '\x79')));
    }

    Target target;
    Clock::time_point now = Clock::now();
    std::optional<unsigned> lineRate; // the last rate a program set the line to
};

} // namespace ChipOnLineHelpers
