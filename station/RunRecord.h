#pragma once
#include "FirmwareImage.h"
#include "LinkSettings.h"
#include "RecordSink.h"
#include "RunObserver.h"
#include "SerialNumberFormat.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The image file a batch writes, as its records name it.
struct RecordedImage {
    std::string fileName; // without its folder
    uint64_t fileSize = 0;
    std::string sha256; // of the file's bytes
    std::vector<std::pair<uint32_t, uint64_t>> ranges; // written: first address, one past the last

    // The facts of the file at path (read again for its digest) and of the image made of it.
    static std::optional<RecordedImage> of(const std::string& path, const FirmwareImage& image, std::string& error);
};

// What a record says of a board that its run does not report.
struct RecordContext {
    std::string target;      // the target's name, as shown
    std::string link;        // linkKindName
    RecordedImage image;
    bool verify = true;      // the image was to be verified after writing
    std::optional<uint32_t> serialAddress;
    SerialNumberFormat serialFormat;
    std::string programVersion;
    // For the station database: the station's name, and the run's key (its serial
    // number's too). Empty for a record file, whose records have neither.
    std::string station;
    std::string runId;
};

// "serial", "rfc2217", "tcp" or "module".
std::string linkKindName(const LinkSettings& link);

// The record of one target's upload: collects what the run reports, try by try, and
// hands one line to its sink (the record file, the station database) when the run ends.
// failed hears a record that did not reach its place.
class RunRecord : public RunObserver {
public:
    RunRecord(RecordContext context, std::shared_ptr<RecordSink> sink, std::function<void(const std::string&)> failed);

    // The record as it stands, one line of JSON.
    std::string line() const;

    void connecting() override;
    void chipId(const std::string& reply, const std::string& id, bool failed) override;
    void chipIdentified(const std::string& name, uint32_t flashKb) override;
    void boardIdentified(const BoardIdentity& board) override;
    void eraseEnded(DayCount took, StepFailure failure) override;
    void writeEnded(DayCount took, bool failed) override;
    void verified(uint32_t firstBad, DayCount took, bool failed, VerifyWay way) override;
    void serialNumberWritten(uint64_t number, uint32_t address, SerialNumberState state) override;
    void retrying(int nextTry, int tries, const RunResult& failedTry) override;
    void ended(const RunResult& result) override;

private:
    struct Try {
        std::chrono::system_clock::time_point started;
        std::optional<RunResult> result;
    };
    Try& currentTry();

    RecordContext FContext;
    std::shared_ptr<RecordSink> FSink;
    std::function<void(const std::string&)> FFailed;
    std::vector<Try> FTries;
    std::optional<BoardIdentity> FBoard;
    std::string FChipId;
    std::string FChipName;
    std::optional<double> FEraseSeconds, FWriteSeconds, FVerifySeconds;
    std::optional<VerifyWay> FVerifyWay;
    // The number the board holds (read back), or may hold (written, not confirmed).
    std::optional<uint64_t> FSerialNumber;
    std::optional<SerialNumberState> FSerialNumberState;
};
