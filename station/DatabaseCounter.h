#pragma once
#include "SerialNumbers.h"
#include "StationDatabase.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

// Serial numbers from a counter of the station database, shared by every station of a
// line. A number is taken in a transaction that locks the counter's row, is bound there
// to the board's unique id, and is committed (the counter moved past it) only once the
// board holds it; a board that fails gives it back by ending the transaction, and so does
// a station that dies (the server ends the transaction with its connection).
class DatabaseCounter : public std::enable_shared_from_this<DatabaseCounter> {
public:
    // Make it shared: each board's numbers hold it.
    DatabaseCounter(std::string conninfo, std::string counter, std::string station, bool reserialise);

    // Whether the counter can number boards in format, asked before any board is
    // touched: the counter's own format when format is unset. That format; nothing,
    // with error, when the counter is missing, its format differs or its next number
    // does not fit.
    std::optional<SerialNumberFormat> check(StationDatabase& database, const std::optional<SerialNumberFormat>& format,
                                            std::string& error);
    // The numbers of one board's run: its unique id and runId are bound to the number it takes.
    std::shared_ptr<SerialNumbers> forBoard(const std::string& runId);

private:
    class BoardNumbers;
    class Lease;
    std::optional<std::string> refusalFor(const std::string& uniqueId, const std::string& unread);
    std::unique_ptr<SerialNumbers::Lease> take(const std::string& uniqueId, const std::string& runId,
                                               const std::function<bool()>& stopAsked, std::string& error);

    std::string FConninfo;
    std::string FCounter;
    std::string FStation;
    bool FReserialise;
    std::mutex FMutex;
    // Once a number went onto a board while its transaction could not be committed: the
    // server gave the number back, so this station takes no more.
    std::optional<std::string> FStuck;
};
