#pragma once
// A command run against a scripted serial far end that behaves as a healthy target.
#include "RunRecorder.h"
#include "ScriptedLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>


inline const std::string ACK = "\x79";
inline const std::string NACK = "\x1F";
inline const std::string getReply44 = std::string("\x79\x0B\x31\x00\x01\x02\x11\x21\x31\x44\x63\x73\x82\x92\x79", 15);
inline const std::string getReply43 = std::string("\x79\x0B\x31\x00\x01\x02\x11\x21\x31\x43\x63\x73\x82\x92\x79", 15);
inline const std::string idReply = std::string("\x79\x01\x04\x13\x79", 5);
// A product id the device table does not hold: such a chip is erased with the fixed lists.
inline const std::string unknownIdReply = std::string("\x79\x01\x0F\xFF\x79", 5);

// A healthy target; tests change what they need.
struct FakeTarget {
    int syncIgnored = 0;          // sync bytes that get no answer
    std::string syncAnswer = ACK;
    std::string getAnswer = getReply44;
    std::string idAnswer = idReply;
    std::string versionAnswer = std::string("\x79\x31\x00\x00\x79", 5);
    std::vector<std::string> eraseListAnswers{ACK}; // replies queued after the erase list
    bool goAnswers = true;
    bool goRefused = false;       // GO gets a NACK
    bool goAddressAnswers = true;
    int nackBlock = 0;            // data block (from 1) answered with NACK
    // What a command frame not handled below gets (the protection commands), and the
    // answer to WRITE PROTECT's sector list.
    std::map<std::string, std::string> otherAnswers;
    std::string sectorListAnswer = ACK;
    // READ MEMORY: the bytes at an address, or nothing for a NACK. Unset: 0x11 gets no answer.
    std::function<std::optional<std::string>(uint32_t address, size_t count)> read;
    // GET CHECKSUM: what the chip sends after the initial value's ACK (an ACK, the CRC, its
    // XOR), or nothing for a NACK of the size. length is in bytes. Unset: 0xA1 gets no answer.
    std::function<std::optional<std::string>(uint32_t address, uint32_t length)> checksum;

    struct Write {
        uint32_t address;
        std::string frame; // length byte, data, checksum
    };
    std::shared_ptr<std::vector<Write>> writes = std::make_shared<std::vector<Write>>();

    enum class Expect {
        Command,
        EraseList,
        WriteAddress,
        WriteData,
        GoAddress,
        ReadAddress,
        ReadCount,
        SectorList,
        ChecksumAddress,
        ChecksumSize,
        ChecksumPolynomial,
        ChecksumInitial
    } expect = Expect::Command;
    uint32_t writeAddress = 0;
    std::string checksumAnswer;

    static uint32_t wordOf(const std::string& frame)
    {
        return static_cast<uint32_t>(static_cast<unsigned char>(frame[0])) << 24 |
               static_cast<unsigned char>(frame[1]) << 16 | static_cast<unsigned char>(frame[2]) << 8 |
               static_cast<unsigned char>(frame[3]);
    }

    void operator()(ScriptedWire& w, const std::string& frame)
    {
        const Expect was = expect;
        expect = Expect::Command;
        switch (was) {
        case Expect::EraseList:
            for (const auto& r : eraseListAnswers)
                w.replies.push_back(r);
            return;
        case Expect::SectorList:
            w.replies.push_back(sectorListAnswer);
            return;
        case Expect::WriteAddress:
        case Expect::ReadAddress:
        case Expect::ChecksumAddress:
            writeAddress = wordOf(frame);
            w.replies.push_back(ACK);
            expect = was == Expect::WriteAddress  ? Expect::WriteData
                     : was == Expect::ReadAddress ? Expect::ReadCount
                                                  : Expect::ChecksumSize;
            return;
        case Expect::ChecksumSize: {
            const auto answer = checksum(writeAddress, wordOf(frame) * 4);
            w.replies.push_back(answer ? ACK : NACK);
            checksumAnswer = answer.value_or("");
            expect = answer ? Expect::ChecksumPolynomial : Expect::Command;
            return;
        }
        case Expect::ChecksumPolynomial:
            w.replies.push_back(ACK);
            expect = Expect::ChecksumInitial;
            return;
        case Expect::ChecksumInitial:
            w.replies.push_back(ACK + checksumAnswer);
            return;
        case Expect::ReadCount: {
            const auto bytes = read(writeAddress, static_cast<unsigned char>(frame[0]) + 1u);
            w.replies.push_back(bytes ? ACK + *bytes : NACK);
            return;
        }
        case Expect::WriteData:
            writes->push_back({writeAddress, frame});
            w.replies.push_back(static_cast<int>(writes->size()) == nackBlock ? NACK : ACK);
            return;
        case Expect::GoAddress:
            if (goAddressAnswers)
                w.replies.push_back(ACK);
            return;
        case Expect::Command:
            break;
        }
        if (frame == "\x7F") {
            if (syncIgnored > 0)
                --syncIgnored;
            else
                w.replies.push_back(syncAnswer);
        } else if (frame == std::string("\x00\xFF", 2)) {
            if (!getAnswer.empty())
                w.replies.push_back(getAnswer);
        } else if (frame == "\x02\xFD") {
            if (!idAnswer.empty())
                w.replies.push_back(idAnswer);
        } else if (frame == "\x01\xFE") {
            w.replies.push_back(versionAnswer);
        } else if (frame == "\x43\xBC" || frame == "\x44\xBB") {
            w.replies.push_back(ACK);
            expect = Expect::EraseList;
        } else if (frame == "\x31\xCE") {
            w.replies.push_back(ACK);
            expect = Expect::WriteAddress;
        } else if (frame == "\x11\xEE") {
            if (read) {
                w.replies.push_back(ACK);
                expect = Expect::ReadAddress;
            }
        } else if (frame == "\xA1\x5E" && checksum) {
            w.replies.push_back(ACK);
            expect = Expect::ChecksumAddress;
        } else if (frame == "\x21\xDE" && goRefused) {
            w.replies.push_back(NACK);
        } else if (frame == "\x21\xDE") {
            if (goAnswers) {
                w.replies.push_back(ACK);
                expect = Expect::GoAddress;
            }
        } else if (const auto other = otherAnswers.find(frame); other != otherAnswers.end()) {
            w.replies.push_back(other->second);
            if (frame == "\x63\x9C" && other->second == ACK)
                expect = Expect::SectorList;
        }
    }
};

// The bytes the target was written, over erased flash (0xFF).
inline std::string writtenBytes(const std::vector<FakeTarget::Write>& writes, uint32_t address, size_t count)
{
    std::string bytes(count, '\xFF');
    for (const auto& w : writes) {
        const std::string data = w.frame.substr(1, w.frame.size() - 2);
        for (size_t i = 0; i < data.size(); ++i)
            if (w.address + i >= address && w.address + i < address + count)
                bytes[w.address + i - address] = data[i];
    }
    return bytes;
}

// What a wire answers when each of target's replies goes through reshape on its way
// (split into pieces, repeated, replaced).
using ReplyReshape = std::function<std::vector<std::string>(const std::string&)>;
inline std::function<void(ScriptedWire&, const std::string&)> reshapedReplies(FakeTarget target, ReplyReshape reshape)
{
    return [target, reshape](ScriptedWire& w, const std::string& frame) mutable {
        const size_t before = w.replies.size();
        target(w, frame);
        std::vector<std::string> replies(w.replies.begin() + static_cast<long>(before), w.replies.end());
        w.replies.resize(before);
        for (const std::string& reply : replies)
            for (const std::string& piece : reshape(reply))
                w.replies.push_back(piece);
    };
}

class EngineScripted : public ::testing::Test {
protected:
    std::shared_ptr<CommandRun> makeRun(RunOperation command, FakeTarget target = {})
    {
        wire->onSend = target;
        auto run = CommandRun::create(loop);
        BootTiming fast;
        fast.syncPauseMs = 0;
        fast.idlePauseMs = 0;
        run->setup().timing = fast;
        run->setLinkFactory([w = wire] { return std::make_unique<ScriptedLink>(w); });
        run->setup().command = command;
        // A scripted target answers only the exchanges a test scripts: raw images, and a
        // verify only where a test asks for one.
        run->setup().firmwareKind = ImageKind::Bin;
        run->setup().verify = false;
        // The scripts are the ROM bootloader's exchanges.
        run->setup().flasher = false;
        recorder.attach(*run);
        return run;
    }
    void runToEnd(CommandRun& run) { ASSERT_TRUE(recorder.runToEnd(loop, run)); }
    int count(const std::string& frame)
    {
        return static_cast<int>(std::count(wire->sent.begin(), wire->sent.end(), frame));
    }

    EventLoop loop;
    std::shared_ptr<ScriptedWire> wire = std::make_shared<ScriptedWire>();
    RunRecorder recorder;
};

