#pragma once
// The production station's part of an upload: the record file and the serial number
// counter, opened and checked before any target is touched, and what each target's run
// takes from them.
#include "CliOptions.h"
#include "DatabaseCounter.h"
#include "DatabaseRecords.h"
#include "RunRecord.h"
#include "RunSetup.h"
#include "SerialCounter.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class ProductionStation {
public:
    // For options (an upload) and the image it writes: nothing, with error, when the
    // record file cannot be written, the counter cannot be locked, read or written or
    // holds no number that fits its format, or the serial number's place holds bytes of
    // the image. stopAsked ends the wait for the counter's lock.
    static std::optional<ProductionStation> open(const CliOptions& options, const std::string& imagePath,
                                                 const FirmwareImage& image, const std::function<bool()>& stopAsked,
                                                 std::string& error);
    // Whether an upload asks for any of it.
    static bool wanted(const CliOptions& options);

    // One target's run reads the unique id and writes the serial number where asked,
    // and is let through only where its record has a place; record: its record (null
    // without --record or --station).
    void equip(RunSetup& setup, const std::string& target, std::shared_ptr<RunObserver>& record) const;
    // A record could not be appended (said on stderr).
    bool recordFailed() const { return *FRecordFailed; }

private:
    ProductionStation() = default;
    // --station: the database checked, the counter (where asked) checked on the same
    // connection (format: the counter's own from then on), and what the spool held for
    // the database delivered.
    bool openDatabase(const CliOptions& options, SerialNumberFormat& format, std::string& error);

    std::shared_ptr<RecordSink> FRecords;
    std::shared_ptr<RecordFile> FRecordFile; // --record: it also says which boards have a number
    std::shared_ptr<DatabaseRecords> FDatabaseRecords;
    std::shared_ptr<DatabaseCounter> FDatabaseCounter;
    RecordContext FContext; // the target's name and link filled in for each
    std::optional<SerialNumberPlan> FSerialNumber;
    std::shared_ptr<bool> FRecordFailed = std::make_shared<bool>(false);
};
