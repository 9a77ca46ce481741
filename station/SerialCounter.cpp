#include "SerialCounter.h"

#include "RegularFile.h"

#include <limits>

namespace {
// A number and a line end; anything larger is no counter.
constexpr size_t largestCounterFile = 64;
} // namespace

class SerialCounter::FileLease : public SerialNumbers::Lease {
public:
    FileLease(std::unique_lock<std::mutex> taking, std::unique_ptr<LockedFile> file, uint64_t number,
              SerialCounter& counter)
        : FTaking(std::move(taking)), FFile(std::move(file)), FNumber(number), FCounter(counter)
    {
    }
    uint64_t number() const override { return FNumber; }
    std::optional<std::string> keep() override
    {
        auto error = FFile->rewrite(std::to_string(FNumber + 1) + "\n");
        if (error)
            FCounter.FStuck = "serial number " + std::to_string(FNumber) + " went onto a board, but the counter " +
                              FCounter.FPath + " could not move past it (" + *error +
                              "): no more numbers until it holds " + std::to_string(FNumber + 1) +
                              " and the station starts again";
        return error;
    }

private:
    // Released in the reverse order: the file's lock, then the process's.
    std::unique_lock<std::mutex> FTaking;
    std::unique_ptr<LockedFile> FFile;
    uint64_t FNumber;
    SerialCounter& FCounter; // outlives its leases; FStuck is written under FTaking, held here
};

SerialCounter::SerialCounter(std::string path, std::shared_ptr<const RecordFile> records, bool reserialise)
    : FPath(std::move(path)), FRecords(std::move(records)), FReserialise(reserialise)
{
}

std::optional<uint64_t> SerialCounter::numberIn(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::nullopt;
    const size_t end = text.find_first_not_of("0123456789", first);
    const std::string digits = text.substr(first, end - first);
    if (digits.empty() || digits.size() > 20 || (end != std::string::npos && text.find_first_not_of(" \t\r\n", end) != std::string::npos))
        return std::nullopt;
    uint64_t number = 0;
    for (const char digit : digits) {
        const unsigned value = static_cast<unsigned>(digit - '0');
        if (number > (std::numeric_limits<uint64_t>::max() - value) / 10)
            return std::nullopt;
        number = number * 10 + value;
    }
    // The last number keeps room for the one after it.
    if (number == std::numeric_limits<uint64_t>::max())
        return std::nullopt;
    return number;
}

std::optional<uint64_t> SerialCounter::peek(std::string& error) const
{
    const RegularFileRead read = readRegularFile(FPath, largestCounterFile);
    const auto number = read.ok() ? numberIn(read.contents) : std::nullopt;
    if (!number)
        error = "the serial number counter " + FPath + " holds no number";
    return number;
}

std::optional<uint64_t> SerialCounter::check(const SerialNumberFormat& format, const std::function<bool()>& stopAsked,
                                             std::string& error)
{
    const std::lock_guard<std::mutex> taking(FTaking);
    uint64_t next = 0;
    if (!lockedWithNumber(stopAsked, next, error))
        return std::nullopt;
    const std::string exhausted = "the serial number counter " + FPath + " is exhausted for " + format.name() + ": ";
    if (!format.bytesOf(next)) {
        error = exhausted + "its next number, " + std::to_string(next) + ", does not fit " + format.name();
        return std::nullopt;
    }
    // Erased flash reads 0xFF on nearly every chip; a chip that erases to 0x00 is asked
    // again when its number is written.
    if (format.readsAsErased(next, 0xFF)) {
        error = exhausted + "its next number, " + std::to_string(next) + ", reads as erased flash";
        return std::nullopt;
    }
    if (!numberIn(std::to_string(next + 1))) {
        error = exhausted + std::to_string(next) + " is the last number it can hold";
        return std::nullopt;
    }
    return next;
}

std::unique_ptr<LockedFile> SerialCounter::lockedWithNumber(const std::function<bool()>& stopAsked, uint64_t& number,
                                                            std::string& error)
{
    auto file = LockedFile::open(FPath, lockWaitMs, error, stopAsked);
    if (!file)
        return nullptr;
    const auto text = file->read(largestCounterFile, error);
    if (!text)
        return nullptr;
    const auto found = numberIn(*text);
    if (!found) {
        error = "the serial number counter " + FPath + " holds no number";
        return nullptr;
    }
    number = *found;
    return file;
}

std::optional<std::string> SerialCounter::refusalFor(const std::string& uniqueId, const std::string& unread)
{
    if (FReserialise || !FRecords)
        return std::nullopt;
    // A board whose id could not be read may be one the record file numbered already.
    if (uniqueId.empty() && !unread.empty())
        return unreadUniqueIdRefusal(unread);
    if (uniqueId.empty())
        return std::nullopt;
    const auto given = FRecords->serialNumberOf(uniqueId);
    if (!given)
        return std::nullopt;
    return numberedAlreadyRefusal(uniqueId, *given, "the record file");
}

std::unique_ptr<SerialNumbers::Lease> SerialCounter::take(const std::string&, const std::function<bool()>& stopAsked,
                                                          std::string& error)
{
    std::unique_lock<std::mutex> taking(FTaking);
    if (FStuck) {
        error = *FStuck;
        return nullptr;
    }
    uint64_t number = 0;
    auto file = lockedWithNumber(stopAsked, number, error);
    if (!file)
        return nullptr;
    return std::make_unique<FileLease>(std::move(taking), std::move(file), number, *this);
}
