#include "Target.h"

#include "CrcUnit.h"
#include "LittleEndian.h"

#include <numeric>
#include <utility>

namespace {
constexpr uint8_t Version = 0x31;

enum Command : uint8_t {
    Get = 0x00,
    GetVersion = 0x01,
    GetId = 0x02,
    ReadMemory = 0x11,
    Go = 0x21,
    WriteMemory = 0x31,
    EraseCmd = 0x43,
    ExtendedEraseCmd = 0x44,
    WriteProtect = 0x63,
    WriteUnprotect = 0x73,
    ReadoutProtect = 0x82,
    ReadoutUnprotect = 0x92,
    GetChecksum = 0xA1,
};

const Answer AckAnswer{std::string(1, char(Target::Ack))};
const Answer NackAnswer{std::string(1, char(Target::Nack))};

uint8_t byteAt(const std::string& s, size_t i) { return static_cast<uint8_t>(s[i]); }

uint8_t xorOf(const std::string& s, size_t first, size_t end)
{
    uint8_t x = 0;
    for (size_t i = first; i < end; ++i)
        x ^= byteAt(s, i);
    return x;
}

uint32_t wordAt(const std::string& s, size_t i, size_t width)
{
    uint32_t value = 0;
    for (size_t k = 0; k < width; ++k)
        value = value << 8 | byteAt(s, i + k);
    return value;
}

std::vector<Sector> sectorsOf(const TargetConfig& config)
{
    if (!config.sectors.empty())
        return config.sectors;
    return std::vector<Sector>(config.flashSize / config.pageSize, Sector{config.pageSize, config.pageEraseTime});
}

std::vector<uint32_t> sizesOf(const std::vector<Sector>& sectors)
{
    std::vector<uint32_t> sizes;
    for (const Sector& s : sectors)
        sizes.push_back(s.size);
    return sizes;
}

std::vector<std::chrono::microseconds> timesOf(const std::vector<Sector>& sectors)
{
    std::vector<std::chrono::microseconds> times;
    for (const Sector& s : sectors)
        times.push_back(s.eraseTime);
    return times;
}
}

Target::Target(const TargetConfig& config, FaultPlan faults)
    : FConfig(config), FFaults(std::move(faults)),
      FMemory(sizesOf(sectorsOf(config)), config.erasedByte, config.ramStart, config.ramSize),
      FPageTimes(timesOf(sectorsOf(config)))
{
    if (config.flashSizeRegister != 0)
        FMemory.addFlashSizeRegister(config.flashSizeRegister);
    FReadProtected = config.readProtected;
    updateOptionBytes();
    if (config.uniqueIdWords[0] != 0)
        for (size_t i = 0; i < config.uniqueId.size(); ++i) {
            const uint32_t word = config.uniqueId[i];
            FMemory.addFactoryData(config.uniqueIdWords[i], littleEndianBytes(word));
        }
}

void Target::updateOptionBytes()
{
    const uint32_t at = FConfig.optionBytesAddress;
    const bool f1Layout = at == 0x1FFFF800;
    const bool f4Layout = at == 0x1FFFC000 || at == 0x1FFF0000;
    if (!f1Layout && !f4Layout)
        return;
    std::string bytes(FConfig.optionBytesSize, char(0xFF));
    const uint8_t rdp = FReadProtected ? 0x00 : FConfig.unprotectedRdp;
    if (f1Layout) {
        // Each byte followed by its complement: RDP, USER, two data bytes, four WRP bytes
        // (a cleared bit protects a page).
        uint32_t wrp = 0xFFFFFFFF;
        for (const uint32_t page : FWriteProtected)
            if (page < 32)
                wrp &= ~(1u << page);
        const uint8_t values[8] = {rdp, 0xFF, 0xFF, 0xFF, uint8_t(wrp), uint8_t(wrp >> 8), uint8_t(wrp >> 16),
                                   uint8_t(wrp >> 24)};
        for (size_t i = 0; i < 8; ++i) {
            bytes[2 * i] = char(values[i]);
            bytes[2 * i + 1] = char(~values[i]);
        }
    } else {
        // USER (software watchdog, no reset on stop or standby, no brown-out level), RDP,
        // then nWRP from byte 8 (a cleared bit protects a sector).
        uint16_t nwrp = 0x0FFF;
        for (const uint32_t sector : FWriteProtected)
            if (sector < 12)
                nwrp &= uint16_t(~(1u << sector));
        bytes[0] = char(0xEC);
        bytes[1] = char(FReadProtected ? 0x55 : 0xAA);
        bytes[8] = char(nwrp & 0xFF);
        bytes[9] = char(nwrp >> 8);
    }
    FMemory.setOptionBytes(at, bytes);
}

void Target::reset(bool boot0)
{
    endProgram();
    FBoot0 = boot0;
    FPhase = boot0 ? Phase::Unsynced : Phase::Application;
    FFrame.clear();
}

void Target::restart() { reset(FBoot0); }

Answer Target::feed(uint8_t byte, Clock::time_point at)
{
    FArrival = at;
    Answer answer = step(byte);
    FFaults.letOut(answer.early);
    FFaults.letOut(answer.bytes);
    return answer;
}

Answer Target::step(uint8_t byte)
{
    switch (FPhase) {
    case Phase::Application:
        return {};
    case Phase::Program:
        return runProgram(byte);
    case Phase::Unsynced:
        if (byte != 0x7F || FFaults.ignoreSync())
            return {};
        FPhase = Phase::Code;
        return AckAnswer;
    case Phase::Code:
        FCode = byte;
        FPhase = Phase::Complement;
        return {};
    case Phase::Complement:
        FPhase = Phase::Code;
        return startCommand(FCode, byte);
    default:
        FFrame.push_back(static_cast<char>(byte));
        if (FFrame.size() < frameLength())
            return {};
        Answer answer = finishFrame();
        FFrame.clear();
        return answer;
    }
}

std::string Target::commandList() const
{
    std::string list{char(Get),         char(GetVersion),     char(GetId),          char(ReadMemory),
                     char(Go),          char(WriteMemory),    char(FConfig.eraseCommand), char(WriteProtect),
                     char(WriteUnprotect), char(ReadoutProtect), char(ReadoutUnprotect)};
    if (FConfig.getChecksum)
        list += char(GetChecksum);
    return list;
}

Answer Target::startCommand(uint8_t code, uint8_t complement)
{
    const std::string offered = commandList();
    if ((code ^ complement) != 0xFF || offered.find(char(code)) == std::string::npos)
        return NackAnswer;
    switch (FFaults.forCommand(code)) {
    case FaultPlan::CommandFault::Mute:
        return {};
    case FaultPlan::CommandFault::Nack:
        return NackAnswer;
    case FaultPlan::CommandFault::None:
        break;
    }
    // A read-protected chip answers only what tells it apart, and the lifting of it.
    if (FReadProtected && code != Get && code != GetVersion && code != GetId && code != ReadoutUnprotect)
        return NackAnswer;
    const char ack = char(Ack);
    switch (code) {
    case Get: // N counts the bytes that follow less one: the version and the codes
        return {std::string{ack, char(offered.size()), char(Version)} + offered + ack};
    case GetVersion:
        return {std::string{ack, char(Version), 0, 0, ack}};
    case GetId:
        return {std::string{ack, 1, char(FConfig.productId >> 8), char(FConfig.productId & 0xFF), ack}};
    case ReadMemory:
        FPhase = Phase::ReadAddress;
        return AckAnswer;
    case Go:
        FPhase = Phase::GoAddress;
        return AckAnswer;
    case WriteMemory:
        ++FWrites;
        FPhase = Phase::WriteAddress;
        return AckAnswer;
    case EraseCmd:
        FPhase = Phase::Erase;
        return AckAnswer;
    case ExtendedEraseCmd:
        FPhase = Phase::ExtendedErase;
        return AckAnswer;
    case WriteProtect:
        FPhase = Phase::WriteProtectList;
        return AckAnswer;
    case GetChecksum:
        FPhase = Phase::ChecksumAddress;
        return AckAnswer;
    default:
        return protectionCommand(code);
    }
}

Answer Target::protectionCommand(uint8_t code)
{
    Answer answer;
    answer.early = std::string(1, char(Ack));
    answer.bytes = std::string(1, char(Ack));
    switch (code) {
    case ReadoutProtect:
        FReadProtected = true;
        break;
    case ReadoutUnprotect: {
        // Lifting it erases the whole flash first, write-protected pages included.
        for (uint32_t page = 0; page < FMemory.pageCount(); ++page) {
            FMemory.erasePage(page);
            ++FPagesErased;
            answer.work += FPageTimes[page];
        }
        if (FConfig.massEraseTime)
            answer.work = *FConfig.massEraseTime;
        FReadProtected = false;
        break;
    }
    default: // WriteUnprotect
        FWriteProtected.clear();
        break;
    }
    updateOptionBytes();
    restart();
    return answer;
}

Answer Target::writeProtect()
{
    const size_t end = FFrame.size() - 1;
    if (xorOf(FFrame, 0, end) != byteAt(FFrame, end))
        return NackAnswer;
    std::set<uint32_t> pages;
    for (size_t i = 1; i < end; ++i) {
        if (byteAt(FFrame, i) >= FMemory.pageCount())
            return NackAnswer;
        pages.insert(byteAt(FFrame, i));
    }
    FWriteProtected.insert(pages.begin(), pages.end());
    updateOptionBytes();
    restart();
    return AckAnswer;
}

size_t Target::frameLength() const
{
    switch (FPhase) {
    case Phase::ReadAddress:
    case Phase::GoAddress:
    case Phase::WriteAddress:
    case Phase::ChecksumAddress:
    case Phase::ChecksumSize:
    case Phase::ChecksumPolynomial:
    case Phase::ChecksumInitial:
        return 5;
    case Phase::ReadCount:
        return 2;
    case Phase::WriteData: // N, N+1 bytes, checksum
        return byteAt(FFrame, 0) + 3u;
    case Phase::Erase: // 0xFF 0x00, or N, N+1 pages, checksum
        return byteAt(FFrame, 0) == 0xFF ? 2 : byteAt(FFrame, 0) + 3u;
    case Phase::WriteProtectList: // N, N+1 sectors, checksum
        return byteAt(FFrame, 0) + 3u;
    case Phase::ExtendedErase: { // N (2 bytes), then a checksum for special N, else N+1 pages and a checksum
        if (FFrame.size() < 2)
            return 2;
        const uint32_t n = wordAt(FFrame, 0, 2);
        return n >= 0xFFF0 ? 3 : 2 * n + 5;
    }
    default:
        return 0;
    }
}

Answer Target::finishFrame()
{
    const Phase phase = FPhase;
    FPhase = Phase::Code;
    switch (phase) {
    case Phase::ReadAddress:
        return takeAddress(Phase::ReadCount, false);
    case Phase::ReadCount:
        return readMemory();
    case Phase::GoAddress:
        return go();
    case Phase::WriteAddress:
        return takeAddress(Phase::WriteData, true);
    case Phase::WriteData:
        return writeMemory();
    case Phase::Erase:
        return erase();
    case Phase::ExtendedErase:
        return extendedErase();
    case Phase::WriteProtectList:
        return writeProtect();
    case Phase::ChecksumAddress:
        return takeAddress(Phase::ChecksumSize, true);
    case Phase::ChecksumSize:
        return checksumSize();
    case Phase::ChecksumPolynomial:
        return checksumPolynomial();
    case Phase::ChecksumInitial:
        return checksum();
    default:
        return {};
    }
}

Answer Target::takeAddress(Phase next, bool aligned)
{
    FAddress = wordAt(FFrame, 0, 4);
    if (xorOf(FFrame, 0, 4) != byteAt(FFrame, 4) || !FMemory.contains(FAddress) || (aligned && FAddress % 4 != 0))
        return NackAnswer;
    FPhase = next;
    return AckAnswer;
}

Answer Target::go()
{
    Answer answer = takeAddress(Phase::Application, false);
    if (FPhase != Phase::Application || !RamProgram::runnable(FMemory, FAddress))
        return answer;
    // The bootloader acknowledges, then jumps.
    FProgram = std::make_unique<RamProgram>(
        FConfig, FMemory, FPageTimes, [this](uint32_t page) { return writeProtected(page); },
        [this](uint32_t address, std::string& bytes) { FFaults.corruptWrite(address, bytes); }, FAddress);
    FPhase = Phase::Program;
    answer.early = answer.bytes;
    const RamProgram::Outcome outcome = FProgram->start(FArrival);
    answer.bytes = outcome.sent;
    answer.work = outcome.took;
    answer.lineRate = outcome.lineRate;
    FFaults.damageProgramBytes(answer.bytes);
    afterProgram(outcome.end);
    return answer;
}

Answer Target::runProgram(uint8_t byte)
{
    const RamProgram::Outcome outcome = FProgram->receive(FFaults.damageHostByte(byte), FArrival);
    Answer answer{outcome.sent, outcome.took, {}, outcome.lineRate};
    FFaults.damageProgramBytes(answer.bytes);
    afterProgram(outcome.end);
    // The chip reset before this byte came (its watchdog, or the program itself after a
    // silence): it finds the bootloader starting anew.
    if ((outcome.end == RamProgram::End::WatchdogReset || outcome.end == RamProgram::End::Reset) && !outcome.ran)
        return step(byte);
    return answer;
}

void Target::afterProgram(RamProgram::End end)
{
    switch (end) {
    case RamProgram::End::Waiting:
    case RamProgram::End::Halted:
        return;
    case RamProgram::End::Reset:
        // BOOT0 is where it was: the chip starts in its bootloader again, unless told otherwise.
        if (FFaults.resetsToApplication())
            reset(false);
        else
            restart();
        return;
    case RamProgram::End::WatchdogReset:
        restart();
        return;
    }
}

void Target::endProgram()
{
    if (!FProgram)
        return;
    const std::string ram = FProgram->ram();
    std::copy(ram.begin(), ram.end(), FMemory.ram().begin());
    FProgram.reset();
}

Answer Target::readMemory()
{
    const uint8_t n = byteAt(FFrame, 0);
    if ((n ^ byteAt(FFrame, 1)) != 0xFF)
        return NackAnswer;
    const auto data = FMemory.read(FAddress, n + 1u);
    if (!data)
        return NackAnswer;
    return {char(Ack) + *data};
}

// GET CHECKSUM: the size in 32-bit words (not 0, within the memory the address is in),
// the CRC unit's polynomial and its initial value, each acknowledged; once the unit has
// been through the range, another ACK, its result high byte first, and the XOR of those
// four bytes. This chip's unit takes the polynomial and initial value it is sent.
Answer Target::checksumSize()
{
    const uint32_t words = wordAt(FFrame, 0, 4);
    if (xorOf(FFrame, 0, 4) != byteAt(FFrame, 4) || words == 0 || words >= 1u << 30)
        return NackAnswer;
    const auto range = FMemory.read(FAddress, words * 4);
    if (!range)
        return NackAnswer;
    FChecksumRange = *range;
    FPhase = Phase::ChecksumPolynomial;
    return AckAnswer;
}

Answer Target::checksumPolynomial()
{
    FChecksumPolynomial = wordAt(FFrame, 0, 4);
    if (xorOf(FFrame, 0, 4) != byteAt(FFrame, 4))
        return NackAnswer;
    FPhase = Phase::ChecksumInitial;
    return AckAnswer;
}

Answer Target::checksum()
{
    const uint32_t initial = wordAt(FFrame, 0, 4);
    if (xorOf(FFrame, 0, 4) != byteAt(FFrame, 4))
        return NackAnswer;
    const uint32_t crc = crcUnitResult(FChecksumRange, FChecksumPolynomial, initial);
    Answer answer;
    answer.early = std::string(1, char(Ack));
    answer.bytes = {char(Ack), char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    answer.bytes += char(xorOf(answer.bytes, 1, 5));
    // Some 16 clock cycles a word at the bootloader's 16 MHz.
    answer.work = std::chrono::microseconds(FChecksumRange.size() / 4);
    return answer;
}

Answer Target::writeMemory()
{
    const size_t count = byteAt(FFrame, 0) + 1u;
    std::string data = FFrame.substr(1, count);
    FFaults.corruptWrite(FAddress, data);
    if (xorOf(FFrame, 0, FFrame.size() - 1) != byteAt(FFrame, FFrame.size() - 1) || count % 4 != 0 ||
        FFaults.nackWriteData(FWrites))
        return NackAnswer;
    if (FMemory.inFlash(FAddress) && (FAddress % FConfig.programUnit != 0 || count % FConfig.programUnit != 0))
        return AckAnswer; // off the flash's unit: acknowledged, not written
    for (uint32_t at = FAddress; at < FAddress + count; ++at)
        if (const auto page = FMemory.pageAt(at); page && writeProtected(*page))
            return NackAnswer;
    return FMemory.write(FAddress, data) ? AckAnswer : NackAnswer;
}

Answer Target::erase()
{
    const size_t end = FFrame.size() - 1;
    if (byteAt(FFrame, 0) == 0xFF) {
        if (byteAt(FFrame, 1) != 0x00)
            return NackAnswer;
        return eraseAll(0, FMemory.pageCount());
    }
    if (xorOf(FFrame, 0, end) != byteAt(FFrame, end))
        return NackAnswer;
    std::vector<uint32_t> pages;
    for (size_t i = 1; i < end; ++i)
        pages.push_back(byteAt(FFrame, i));
    return eraseList(pages);
}

Answer Target::extendedErase()
{
    const size_t end = FFrame.size() - 1;
    if (xorOf(FFrame, 0, end) != byteAt(FFrame, end))
        return NackAnswer;
    const uint32_t n = wordAt(FFrame, 0, 2);
    const uint32_t count = FMemory.pageCount();
    switch (n) {
    case 0xFFFF: // mass erase
        return eraseAll(0, count);
    case 0xFFFE: // bank 1: the first half
        return eraseAll(0, count / 2);
    case 0xFFFD: // bank 2: the second half
        return eraseAll(count / 2, count);
    default: {
        if (n >= 0xFFF0)
            return NackAnswer;
        std::vector<uint32_t> pages;
        for (size_t i = 2; i < end; i += 2)
            pages.push_back(wordAt(FFrame, i, 2));
        return eraseList(pages);
    }
    }
}

Answer Target::eraseList(const std::vector<uint32_t>& pages)
{
    // The bootloader keeps the list in a buffer of its own size.
    if (FConfig.largestEraseList != 0 && pages.size() > FConfig.largestEraseList)
        return NackAnswer;
    return erasePages(pages);
}

Answer Target::eraseAll(uint32_t first, uint32_t last)
{
    if (!FConfig.massErase)
        return NackAnswer;
    std::vector<uint32_t> pages(last - first);
    std::iota(pages.begin(), pages.end(), first);
    Answer answer = erasePages(pages);
    if (FConfig.massEraseTime && first == 0 && last == FMemory.pageCount())
        answer.work = *FConfig.massEraseTime;
    return answer;
}

Answer Target::erasePages(const std::vector<uint32_t>& pages)
{
    const uint32_t count = FMemory.pageCount();
    if (FConfig.strictErase)
        for (const uint32_t page : pages)
            if (page >= count)
                return NackAnswer;
    for (const uint32_t page : pages)
        if (writeProtected(page))
            return NackAnswer; // the flash refuses: nothing is erased
    Answer answer = AckAnswer;
    for (const uint32_t page : pages) {
        if (page >= count)
            continue;
        if (!FFaults.eraseIgnored(page))
            FMemory.erasePage(page);
        ++FPagesErased;
        answer.work += FPageTimes[page];
    }
    return answer;
}
