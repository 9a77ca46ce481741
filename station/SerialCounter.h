#pragma once
#include "LockedFile.h"
#include "RecordFile.h"
#include "SerialNumbers.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

// Serial numbers from a counter file: a plain decimal number, the one the next board
// gets. A number is taken under the file's lock (which other stations sharing the file,
// also through a network folder, honour) and the counter moves past it only once the
// board holds it, so no number is handed out twice and a failed board gives its back.
class SerialCounter : public SerialNumbers {
public:
    // records: the boards numbered before (may be null: none known); reserialise: such
    // a board is given a new number rather than refused.
    SerialCounter(std::string path, std::shared_ptr<const RecordFile> records, bool reserialise);

    // The number the next board would get, read without the lock (to show it); nothing,
    // with error, when the file holds none.
    std::optional<uint64_t> peek(std::string& error) const;
    // Whether the counter can number the next board in format, asked before any board is
    // touched: the file opened for writing, locked (waiting as a take does, less when
    // stopAsked says so), read, and its number one the format holds and the counter can
    // move past. That number; nothing, with error, otherwise.
    std::optional<uint64_t> check(const SerialNumberFormat& format, const std::function<bool()>& stopAsked,
                                  std::string& error);

    std::optional<std::string> refusalFor(const std::string& uniqueId, const std::string& unread) override;
    // Numbers are not bound to a board here: the record file says which board got which.
    std::unique_ptr<Lease> take(const std::string& uniqueId, const std::function<bool()>& stopAsked,
                                std::string& error) override;

    // The number a counter file's text holds; nothing when it holds none (or the largest
    // 64-bit number, which leaves no room for the one after it).
    static std::optional<uint64_t> numberIn(const std::string& text);

    // How long a take waits for a lock another station holds.
    static constexpr int lockWaitMs = 30000;

private:
    class FileLease;

    // The file under its lock, and the number it holds.
    std::unique_ptr<LockedFile> lockedWithNumber(const std::function<bool()>& stopAsked, uint64_t& number,
                                                 std::string& error);

    std::string FPath;
    std::shared_ptr<const RecordFile> FRecords;
    bool FReserialise;
    // The file's lock keeps processes apart, not the runs of one process.
    std::mutex FTaking;
    // Set (under FTaking) once a number went onto a board while the counter could not
    // move past it: a number taken after that could be that board's.
    std::optional<std::string> FStuck;
};
