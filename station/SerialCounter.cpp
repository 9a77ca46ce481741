#include "SerialCounter.h"

#include "LockedFile.h"

#include <fstream>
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
    if (digits.empty() || digits.size() > 19 || (end != std::string::npos && text.find_first_not_of(" \t\r\n", end) != std::string::npos))
        return std::nullopt;
    // The last number keeps room for the one after it.
    const uint64_t number = std::stoull(digits);
    if (number == std::numeric_limits<uint64_t>::max())
        return std::nullopt;
    return number;
}

std::optional<uint64_t> SerialCounter::peek(std::string& error) const
{
    std::ifstream in(FPath, std::ios::binary);
    std::string text(largestCounterFile + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    const auto number = in || in.eof() ? numberIn(text) : std::nullopt;
    if (!number)
        error = "the serial number counter " + FPath + " holds no number";
    return number;
}

std::optional<std::string> SerialCounter::refusalFor(const std::string& uniqueId, const std::string& unread)
{
    if (FReserialise || !FRecords)
        return std::nullopt;
    // A board whose id could not be read may be one the record file numbered already.
    if (uniqueId.empty() && !unread.empty())
        return "the board's unique id could not be read (" + unread +
               "), so whether it has a serial number already cannot be told: --reserialise numbers it anyway";
    if (uniqueId.empty())
        return std::nullopt;
    const auto given = FRecords->serialNumberOf(uniqueId);
    if (!given)
        return std::nullopt;
    return "the board " + uniqueId + " has serial number " + std::to_string(*given) +
           " already (the record file says so): --reserialise gives it another";
}

std::unique_ptr<SerialNumbers::Lease> SerialCounter::take(std::string& error)
{
    std::unique_lock<std::mutex> taking(FTaking);
    if (FStuck) {
        error = *FStuck;
        return nullptr;
    }
    auto file = LockedFile::open(FPath, lockWaitMs, error);
    if (!file)
        return nullptr;
    const auto text = file->read(largestCounterFile, error);
    if (!text)
        return nullptr;
    const auto number = numberIn(*text);
    if (!number) {
        error = "the serial number counter " + FPath + " holds no number";
        return nullptr;
    }
    return std::make_unique<FileLease>(std::move(taking), std::move(file), *number, *this);
}
